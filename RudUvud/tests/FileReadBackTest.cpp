// Files the grid writes, read back by the matching reader: every text returns to the cell it was
// written from, whatever the grid the file is read into holds and whatever the user is typing
// into it meanwhile; field names the XML writer cannot make read back right are refused with
// nothing written.

#include "RudUvud/tests/ExchangeTestGrid.h"

#include "platform/rtl/Guards.h"
#include "platform/rtl/StringLists.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace filereadback {

using exchangetest::Table;

class FileReadBack : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        Path = exchangetest::TempPath("read_back", ".dat");
    }
    void TearDown() override
    {
        std::remove(Path.c_str());
        Form->Free();
    }
    // A grid without fixed cells holding Texts (rows of columns).
    TDidAririzEvar* Plain(const Table& Texts)
    {
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, static_cast<Integer>(Texts[0].size()),
                                                   static_cast<Integer>(Texts.size()));
        G->SetFixedCols(0);
        G->SetFixedRows(0);
        G->SetIncludeFixedCells(true);
        for (std::size_t R = 0; R < Texts.size(); ++R)
            for (std::size_t C = 0; C < Texts[R].size(); ++C)
                G->SetCells(static_cast<Integer>(C), static_cast<Integer>(R), Texts[R][C]);
        return G;
    }
    static Table Content(TDidAririzEvar* G)
    {
        Table T(static_cast<std::size_t>(G->RowCount()));
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer C = 0; C < G->ColCount(); ++C)
                T[static_cast<std::size_t>(R)].push_back(G->Cells(C, R));
        return T;
    }
    TForm* Form = nullptr;
    std::string Path;
};

// Names given for the fields that look like the writer's own ("FIELD" and a position) but stand at
// another position, or the same name twice, would put the fields in other columns when read back.
TEST_F(FileReadBack, FieldNamesThatWouldReadBackElsewhereAreRefusedWithNothingWritten)
{
    const Table Texts = {{"a", "b", "c", "d"}, {"e", "", "g", "h"}, {"", "j", "", "l"}};
    struct TCase {
        const char* Name;
        std::vector<const char*> Names;
    } const Cases[] = {
        {"the writer's own kind, numbered from one", {"FIELD1", "FIELD2", "FIELD3", "FIELD4"}},
        {"one of the writer's own kind out of place", {"Name", "FIELD3"}},
        {"a name twice", {"Name", "Prize", "Name", "Note"}},
        {"a name the writer gives a later field", {"Name", "FIELD2", "Note"}},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* A = Plain(Texts);
        TScopeExit FreeA([A] { A->Free(); });
        TStringList Names;
        for (const char* N : K.Names)
            Names.Add(N);
        uitest::WriteWholeFile(Path, "before");
        bool Refused = false;
        try {
            A->SaveToXML(Path, "LIST", "REC", &Names);
        } catch (const ERudUvudError&) {
            Refused = true;
        }
        if (Refused) {
            EXPECT_EQ(uitest::ReadWholeFile(Path), "before") << "a refused save wrote the file";
            continue;
        }
        TDidAririzEvar* B = Plain({{"x"}});
        TScopeExit FreeB([B] { B->Free(); });
        B->LoadFromXML(Path);
        EXPECT_EQ(Content(B), Texts) << uitest::ReadWholeFile(Path);
    }
    // The writer's own names in their own places, and names of that shape it does not make,
    // are names like any other.
    for (const std::vector<const char*>& Given :
         {std::vector<const char*>{"FIELD0", "Prize"}, std::vector<const char*>{"Name", "FIELD1", "Note"},
          std::vector<const char*>{"FIELD01", "field1", "FIELD"}}) {
        TDidAririzEvar* A = Plain(Texts);
        TScopeExit FreeA([A] { A->Free(); });
        TStringList Names;
        for (const char* N : Given)
            Names.Add(N);
        A->SaveToXML(Path, "LIST", "REC", &Names);
        TDidAririzEvar* B = Plain({{"x"}});
        TScopeExit FreeB([B] { B->Free(); });
        B->LoadFromXML(Path);
        EXPECT_EQ(Content(B), Texts) << Given[0] << "\n" << uitest::ReadWholeFile(Path);
    }
}

// A row whose only text is blank, and columns empty in every row, keep their places.
TEST_F(FileReadBack, BlankTextsAndEmptyColumnsKeepTheirColumns)
{
    const Table Cases[] = {
        {{"a", "b", "c"}, {" ", "", ""}, {"d", "e", "f"}},
        {{"a", "b", "c"}, {"", " ", ""}, {"d", "e", "f"}},
        {{"a", "b", "c"}, {"", "", "\t"}, {"", "", ""}},
        {{"", "b", "c"}, {"", "e", "f"}},
        {{"a", "", "c"}, {"d", "", "f"}},
        {{"", " ", ""}, {"", "", ""}},
    };
    TStringList Names;
    Names.Add("Name");
    Names.Add("Prize");
    Names.Add("Note");
    for (const Table& Texts : Cases)
        for (TStrings* Given : {static_cast<TStrings*>(nullptr), static_cast<TStrings*>(&Names)}) {
            TDidAririzEvar* A = Plain(Texts);
            TScopeExit FreeA([A] { A->Free(); });
            A->SaveToXML(Path, "LIST", "REC", Given);
            TDidAririzEvar* B = Plain({{"x"}});
            TScopeExit FreeB([B] { B->Free(); });
            B->LoadFromXML(Path);
            EXPECT_EQ(Content(B), Texts) << uitest::ReadWholeFile(Path);
        }
}

// A load replaces the texts of the cells the file stands for: a cell the file leaves out (an
// empty cell of the writer) is empty afterwards, not what the grid held before.
TEST_F(FileReadBack, XmlReadIntoAFilledGridEmptiesTheCellsTheFileLeavesOut)
{
    const Table Texts = {{"a", "", "c"}, {"", "e", ""}, {"g", "", "i"}};
    for (const bool WriteEmpty : {false, true}) {
        TDidAririzEvar* A = Plain(Texts);
        TScopeExit FreeA([A] { A->Free(); });
        A->SaveToXML(Path, "LIST", "REC", nullptr, WriteEmpty);
        TDidAririzEvar* B = Plain({{"o", "o", "o"}, {"o", "o", "o"}, {"o", "o", "o"}});
        TScopeExit FreeB([B] { B->Free(); });
        B->LoadFromXML(Path);
        EXPECT_EQ(Content(B), Texts) << (WriteEmpty ? "empty cells written" : "empty cells left out");
    }
}

// A file read while the user edits a cell it writes: the edit ends before the load, so ending it
// afterwards (Enter) puts nothing over what the file brought.
TEST_F(FileReadBack, ALoadEndsTheEditUnderWaySoItsTextDoesNotOverwriteTheFile)
{
    const Table Texts = {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}};
    const struct {
        const char* Name;
        std::function<void(TDidAririzEvar*, const std::string&)> Save, Load;
    } Formats[] = {
        {"CSV", [](TDidAririzEvar* G, const std::string& F) { G->SaveToCSV(F); },
         [](TDidAririzEvar* G, const std::string& F) { G->LoadFromCSV(F); }},
        {"XML", [](TDidAririzEvar* G, const std::string& F) { G->SaveToXML(F, "LIST", "REC", nullptr); },
         [](TDidAririzEvar* G, const std::string& F) { G->LoadFromXML(F); }},
        {"native text", [](TDidAririzEvar* G, const std::string& F) { G->SaveToFile(F); },
         [](TDidAririzEvar* G, const std::string& F) { G->LoadFromFile(F); }},
        {"native stream",
         [](TDidAririzEvar* G, const std::string& F) {
             TMemoryStream S;
             G->SaveToStream(&S);
             S.SaveToFile(F);
         },
         [](TDidAririzEvar* G, const std::string& F) {
             TMemoryStream S;
             S.LoadFromFile(F);
             S.SetPosition(0);
             G->LoadFromStream(&S);
         }},
        {"fixed width",
         [](TDidAririzEvar* G, const std::string& F) {
             std::vector<Integer> Widths{2, 2, 2};
             G->SaveToFixed(F, Widths);
         },
         [](TDidAririzEvar* G, const std::string& F) {
             std::vector<Integer> Positions{1, 3, 5, 7};
             G->LoadFromFixed(F, Positions);
         }},
    };
    for (const auto& F : Formats) {
        SCOPED_TRACE(F.Name);
        TDidAririzEvar* A = Plain(Texts);
        TScopeExit FreeA([A] { A->Free(); });
        F.Save(A, Path);
        TDidAririzEvar* B = Plain({{"o", "o", "o"}, {"o", "o", "o"}, {"o", "o", "o"}});
        TScopeExit FreeB([B] { B->Free(); });
        B->SetOptions(B->Options() + TGridOptions{goEditing});
        B->SetFocus();
        uitest::PumpUntilIdle();
        B->GotoCell(1, 1);
        uitest::TypeText("typed");
        ASSERT_TRUE(B->EditorMode());
        F.Load(B, Path);
        uitest::PumpUntilIdle();
        uitest::PressKey(VK_RETURN);
        uitest::PumpUntilIdle();
        EXPECT_EQ(Content(B), Texts);
    }
}

// ---- The generative round trip --------------------------------------------------------------

// Texts a cell may hold: empty and blank ones, the quotes an empty cell is written as, the
// writers' separators, markup, the ampersand as an earlier XML writer wrote it, line breaks,
// texts that look like the XML writer's own names, and letters outside ASCII.
const char* const Pool[] = {
    "",
    "",
    "",
    " ",
    "  ",
    "\"\"",
    "a,b",
    "x;y",
    "q\"t",
    "<b>&amp;",
    "$amp",
    "$amp;",
    "a $amp; b & c",
    "$amp;amp;",
    "FIELD1",
    "\xc3\xa9t\xc3\xa9",
    "\xe4\xb8\xad",
    "two\r\nlines",
    "~^",
    "a&b",
    "\"quoted\"",
    "end ",
    " lead",
    "0",
    "-1.5",
    "]]>",
    "|",
};

// Field names a program may give: some the writer's own, some that look like them, the names
// of the list and the record, and ones XML takes only in UTF-8.
const char* const NamePool[] = {"Name",   "Prize", "Note", "FIELD0", "FIELD1", "FIELD2", "FIELD01",
                                "field3", "REC",   "LIST", "_",      "a.b",    "a-b",    "\xc3\xa9t\xc3\xa9"};

struct TCaseGrid {
    Integer Cols, Rows, FixedCols, RightCols, FixedRows, Footers;
    std::vector<Integer> HiddenCols, HiddenRows; // real indices, from the last
    Table Texts;                                 // [real row][real column]
    bool IncFixed, IncHidden, Quotes;
};

TCaseGrid Generate(std::mt19937& Rng)
{
    auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
    TCaseGrid K;
    // Grids of one column often: a line of one empty field is where a CSV file has least to go by.
    K.Cols = Pick(4) == 0 ? 1 : 1 + Pick(6);
    K.Rows = 1 + Pick(7);
    K.FixedCols = Pick(std::min<Integer>(3, K.Cols));
    K.RightCols = Pick(4) == 0 ? Pick(std::min<Integer>(2, K.Cols - K.FixedCols)) : 0;
    K.FixedRows = Pick(std::min<Integer>(3, K.Rows));
    K.Footers = Pick(4) == 0 ? Pick(std::min<Integer>(2, K.Rows - K.FixedRows)) : 0;
    K.IncFixed = Pick(2) == 0;
    K.IncHidden = Pick(2) == 0;
    K.Quotes = Pick(3) != 0;
    for (Integer C = K.Cols - 1; C >= 0; --C)
        if (Pick(5) == 0)
            K.HiddenCols.push_back(C);
    for (Integer R = K.Rows - 1; R >= 0; --R)
        if (Pick(5) == 0 && static_cast<Integer>(K.HiddenRows.size()) + 1 < K.Rows)
            K.HiddenRows.push_back(R);
    // Some columns are empty in every row, some rows hold blank texts only.
    std::vector<bool> EmptyCol(static_cast<std::size_t>(K.Cols));
    for (auto&& E : EmptyCol)
        E = Pick(5) == 0;
    K.Texts.assign(static_cast<std::size_t>(K.Rows), {});
    for (Integer R = 0; R < K.Rows; ++R) {
        const bool Blank = Pick(6) == 0;
        for (Integer C = 0; C < K.Cols; ++C) {
            std::string T = Pool[Pick(static_cast<Integer>(std::size(Pool)))];
            if (EmptyCol[static_cast<std::size_t>(C)] || (Blank && !T.empty()))
                T = Blank && Pick(3) == 0 ? " " : "";
            K.Texts[static_cast<std::size_t>(R)].push_back(T);
        }
    }
    return K;
}

std::string Describe(const TCaseGrid& K)
{
    std::string S = std::to_string(K.Cols) + "x" + std::to_string(K.Rows) + " fixed left " +
                    std::to_string(K.FixedCols) + " right " + std::to_string(K.RightCols) + " top " +
                    std::to_string(K.FixedRows) + " footer " + std::to_string(K.Footers) + " hidden cols";
    for (Integer C : K.HiddenCols)
        S += " " + std::to_string(C);
    S += " hidden rows";
    for (Integer R : K.HiddenRows)
        S += " " + std::to_string(R);
    S += std::string(K.IncFixed ? ", fixed cells written" : "") +
         (K.IncHidden ? ", hidden columns written" : "") + (K.Quotes ? ", empty cells as quotes" : "");
    return S;
}

// A grid laid out as K, holding Texts (by real row and column).
TDidAririzEvar* Build(TForm* Form, const TCaseGrid& K, const Table& Texts)
{
    TDidAririzEvar* G = gridtest::NewShownGrid(Form, K.Cols, K.Rows);
    G->SetFixedCols(K.FixedCols);
    G->SetFixedRows(K.FixedRows);
    G->SetFixedRightCols(K.RightCols);
    G->SetFixedFooters(K.Footers);
    G->SetIncludeFixedCells(K.IncFixed);
    G->SetIncludeHiddenColumns(K.IncHidden);
    G->SetEmptyCellsAsQuotes(K.Quotes);
    G->SetMultilinecells(true);
    G->SetCSVSeparator(',');
    G->SetXMLEncodingName("UTF-8");
    for (Integer R = 0; R < K.Rows; ++R)
        for (Integer C = 0; C < K.Cols; ++C)
            G->SetCells(C, R, Texts[static_cast<std::size_t>(R)][static_cast<std::size_t>(C)]);
    for (Integer R : K.HiddenRows)
        G->HideRow(R);
    for (Integer C : K.HiddenCols)
        G->HideColumn(C);
    return G;
}

struct TWriter {
    const char* Name;
    // Writes A to the file; false when the writer refused (it must then write nothing).
    std::function<bool(TDidAririzEvar* A, const std::string& File, std::mt19937& Rng)> Save;
    std::function<void(TDidAririzEvar* B, const std::string& File)> Load;
    bool KeepsLeftOut; // the reader leaves the cells the file does not name as they were
};

const std::vector<TWriter>& Writers()
{
    static const std::vector<TWriter> W = {
        {"CSV",
         [](TDidAririzEvar* A, const std::string& F, std::mt19937&) {
             A->SaveToCSV(F);
             return true;
         },
         [](TDidAririzEvar* B, const std::string& F) { B->LoadFromCSV(F); }, false},
        {"native text",
         [](TDidAririzEvar* A, const std::string& F, std::mt19937&) {
             A->SaveToFile(F);
             return true;
         },
         [](TDidAririzEvar* B, const std::string& F) { B->LoadFromFile(F); }, true},
        {"XML",
         [](TDidAririzEvar* A, const std::string& F, std::mt19937& Rng) {
             A->SaveToXML(F, "LIST", "REC", nullptr, Rng() % 2 == 0);
             return true;
         },
         [](TDidAririzEvar* B, const std::string& F) { B->LoadFromXML(F); }, false},
        {"XML with field names",
         [](TDidAririzEvar* A, const std::string& F, std::mt19937& Rng) {
             TStringList Names;
             const unsigned N = Rng() % 7;
             for (unsigned I = 0; I < N; ++I)
                 Names.Add(NamePool[Rng() % std::size(NamePool)]);
             uitest::WriteWholeFile(F, "before");
             try {
                 A->SaveToXML(F, "LIST", "REC", &Names, Rng() % 2 == 0);
             } catch (const ERudUvudError&) {
                 EXPECT_EQ(uitest::ReadWholeFile(F), "before") << "a refused save wrote the file";
                 return false;
             }
             return true;
         },
         [](TDidAririzEvar* B, const std::string& F) { B->LoadFromXML(F); }, false},
    };
    return W;
}

unsigned EnvNumber(const char* Name, unsigned Default)
{
    const char* V = std::getenv(Name);
    return V && *V ? static_cast<unsigned>(std::strtoul(V, nullptr, 10)) : Default;
}

// One round trip: what went wrong, empty when nothing did.
std::string RoundTrip(TForm* Form, const TCaseGrid& K, const TWriter& W, bool Filled, bool Editing,
                      std::mt19937& Rng, const std::string& File)
{
    Table Old(K.Texts.size());
    for (Integer R = 0; R < K.Rows; ++R)
        for (Integer C = 0; C < K.Cols; ++C)
            Old[static_cast<std::size_t>(R)].push_back(
                Filled ? "old" + std::to_string(C) + "." + std::to_string(R) : "");
    TDidAririzEvar* A = Build(Form, K, K.Texts);
    TDidAririzEvar* B = Build(Form, K, Old);
    TScopeExit Free([&] {
        A->Free();
        B->Free();
    });
    // What each cell of B must hold afterwards: A's text where A's file takes it from, B's own
    // elsewhere (the fixed cells a file without them leaves out, the hidden rows, and the hidden
    // columns unless they are written).
    Table Want = Old;
    std::vector<Integer> Shown; // real rows by display row
    for (Integer R = 0; R < K.Rows; ++R)
        if (std::find(K.HiddenRows.begin(), K.HiddenRows.end(), R) == K.HiddenRows.end())
            Shown.push_back(R);
    if (A->RowCount() != static_cast<Integer>(Shown.size()))
        return "the writer shows " + std::to_string(A->RowCount()) + " rows, not " +
               std::to_string(Shown.size());
    const Integer H = K.IncHidden ? A->NumHiddenColumns() : 0;
    const bool KeepsLeftOut = W.KeepsLeftOut;
    for (Integer D = A->GetSaveStartRow(); D <= A->GetSaveEndRow(); ++D)
        for (Integer P = A->GetSaveStartCol(); P <= A->GetSaveEndCol() + H; ++P) {
            const Integer C = K.IncHidden ? P : A->RemapCol(P);
            const std::size_t R = static_cast<std::size_t>(Shown[static_cast<std::size_t>(D)]);
            const std::string& T = K.Texts[R][static_cast<std::size_t>(C)];
            if (!T.empty() || !KeepsLeftOut)
                Want[R][static_cast<std::size_t>(C)] = T;
        }
    if (!W.Save(A, File, Rng))
        return "";
    if (Editing) {
        // The user types into a normal cell of B while the file is read.
        const Integer L = B->FixedCols(), Rt = B->ColCount() - B->FixedRightCols() - 1;
        const Integer T = B->FixedRows(), Bt = B->RowCount() - B->FixedFooters() - 1;
        if (L <= Rt && T <= Bt) {
            B->SetOptions(B->Options() + TGridOptions{goEditing});
            B->SetFocus();
            uitest::PumpUntilIdle();
            B->GotoCell(L + static_cast<Integer>(Rng() % unsigned(Rt - L + 1)),
                        T + static_cast<Integer>(Rng() % unsigned(Bt - T + 1)));
            uitest::TypeText("typed");
            if (!B->EditorMode())
                return "no editor opened";
        } else {
            Editing = false;
        }
    }
    std::string Found;
    try {
        W.Load(B, File);
    } catch (const std::exception& E) {
        // A file of no cell (no row or no column written) may be refused, the grid unchanged.
        if (A->GetSaveRowCount() > 0 && A->GetSaveColCount() + H > 0)
            Found += " threw " + std::string(E.what()) + ";";
    }
    if (Editing) {
        uitest::PumpUntilIdle();
        uitest::PressKey(VK_RETURN);
        uitest::PumpUntilIdle();
    }
    if (B->ColCount() != A->ColCount() || B->RowCount() != A->RowCount())
        Found += " the grid is " + std::to_string(B->ColCount()) + " x " + std::to_string(B->RowCount()) +
                 ", was " + std::to_string(A->ColCount()) + " x " + std::to_string(A->RowCount()) + ";";
    else {
        B->UnHideRowsAll();
        for (Integer R = 0; R < B->RowCount() && R < K.Rows; ++R)
            for (Integer C = 0; C < K.Cols; ++C) {
                const std::string Got = B->Cells(C, R);
                const std::string& Should = Want[static_cast<std::size_t>(R)][static_cast<std::size_t>(C)];
                if (Got != Should)
                    Found += " (" + std::to_string(C) + "," + std::to_string(R) + ") \"" + Got +
                             "\", not \"" + Should + "\";";
            }
    }
    return Found.empty() ? Found
                         : std::string(W.Name) + (Filled ? " into a filled grid" : " into an empty grid") +
                               (Editing ? " with an edit open" : "") + ":" + Found;
}

// Generated grids of every shape the writers care for, each saved by every writer and read back
// into an empty and a filled grid laid out the same, with and without an edit open in it.
// GRID_READBACK_CASES sets the number of grids (default 24), GRID_READBACK_SEED the first seed.
TEST_F(FileReadBack, EveryWriterReadBackPutsEveryTextWhereItWas)
{
    const unsigned Count = EnvNumber("GRID_READBACK_CASES", 24), First = EnvNumber("GRID_READBACK_SEED", 1);
    unsigned Failed = 0;
    for (unsigned Seed = First; Seed < First + Count && Failed < 8; ++Seed) {
        std::mt19937 Rng(Seed);
        const TCaseGrid K = Generate(Rng);
        for (const TWriter& W : Writers())
            for (const bool Filled : {false, true})
                for (const bool Editing : {false, true}) {
                    const std::string Found = RoundTrip(Form, K, W, Filled, Editing, Rng, Path);
                    if (!Found.empty()) {
                        ADD_FAILURE() << "seed " << Seed << ", " << Describe(K) << ", " << Found;
                        ++Failed;
                    }
                }
    }
}

} // namespace filereadback
