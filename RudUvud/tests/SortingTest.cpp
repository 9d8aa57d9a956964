// Sorting: each style both ways and back to the first order, the tie-break over the following
// columns, blanks, the multi-column index, the settings' text form, and the rows' companions
// (heights, properties, disjunct marks, the current row) travelling with their rows.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/SortTestSupport.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

class SortingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultFormatSettings();
        FormatSettings.DateSeparator = '/';
        FormatSettings.ShortDateFormat = "dd/mm/yyyy";
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 4, 2);
    }
    void TearDown() override { Form->Free(); }
    void Fill(Integer ACol, const std::vector<std::string>& Texts)
    {
        G->SetRowCount(static_cast<Integer>(Texts.size()) + 1);
        for (size_t I = 0; I < Texts.size(); ++I)
            G->SetCells(ACol, static_cast<Integer>(I) + 1, Texts[I]);
    }
    sorttest::TextList Column(Integer ACol) { return sorttest::Column(G, ACol); }

    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

using Texts = std::vector<std::string>;

TEST_F(SortingTest, EachStyleSortsBothWaysAndBack)
{
    struct Case {
        const char* Name;
        TSortStyle Style; // ssAutomatic: detected
        Texts In, Up;
    };
    const Case Cases[] = {
        {"text", ssAutomatic, {"pear", "Apple", "fig", "banana"}, {"Apple", "banana", "fig", "pear"}},
        {"no case", ssAlphaNoCase, {"b", "A", "a", "B"}, {"A", "a", "B", "b"}},
        {"numbers", ssAutomatic, {"10", "9", "-2.5", "100", "0"}, {"-2.5", "0", "9", "10", "100"}},
        {"dates",
         ssAutomatic,
         {"02/01/2024", "31/12/2023", "01/02/2024"},
         {"31/12/2023", "02/01/2024", "01/02/2024"}},
        {"EU dates", ssShortDateEU, {"2.1.2024", "31.12.2023"}, {"31.12.2023", "2.1.2024"}},
        {"US dates", ssShortDateUS, {"1/2/2024", "12/31/2023"}, {"12/31/2023", "1/2/2024"}},
        {"financial", ssFinancial, {"1,200.50", "999", "12,000"}, {"999", "1,200.50", "12,000"}},
        {"alphanumeric", ssAlphaNumeric, {"b", "10", "a"}, {"10", "a", "b"}},
        {"numbers then a word", ssAutomatic, {"10", "9", "b", "100"}, {"10", "100", "9", "b"}},
    };
    for (const Case& K : Cases) {
        Fill(1, K.In);
        G->OnGetFormat = [&](TObject*, Integer, TSortStyle& S, AnsiString&, AnsiString&) {
            if (K.Style != ssAutomatic)
                S = K.Style;
        };
        G->InitSortXRef();
        G->Sort(1, sdAscending);
        EXPECT_EQ(Column(1), K.Up) << K.Name;
        G->Sort(1, sdDescending);
        Texts Down(K.Up.rbegin(), K.Up.rend());
        EXPECT_EQ(Column(1), Down) << K.Name;
        G->QUnSort();
        EXPECT_EQ(Column(1), K.In) << K.Name;
    }
}

TEST_F(SortingTest, TiesAreBrokenByTheFollowingColumnsThenKeepTheirOrder)
{
    G->SetColCount(5);
    Fill(1, {"b", "a", "b", "a", "b"});
    const char* Second[] = {"2", "2", "1", "1", "1"};
    const char* Id[] = {"r1", "r2", "r3", "r4", "r5"};
    for (Integer R = 1; R <= 5; ++R) {
        G->SetCells(2, R, Second[R - 1]);
        G->SetCells(4, R, Id[R - 1]);
    }
    G->Sort(1, sdAscending);
    EXPECT_EQ(Column(4), (Texts{"r4", "r2", "r3", "r5", "r1"}));
    // Without the tie-break only the sort column decides; equal rows keep their order.
    G->QUnSort();
    G->SortSettings()->Full = false;
    G->Sort(1, sdAscending);
    EXPECT_EQ(Column(4), (Texts{"r2", "r4", "r1", "r3", "r5"}));
    G->Sort(1, sdDescending);
    EXPECT_EQ(Column(4), (Texts{"r1", "r3", "r5", "r2", "r4"}));
}

TEST_F(SortingTest, BlanksGoWhereAskedInBothDirections)
{
    TSortSettings* S = G->SortSettings();
    S->IgnoreBlanks = true;
    for (TSortBlankPosition Pos : {blFirst, blLast})
        for (TSortDirection Dir : {sdAscending, sdDescending}) {
            Fill(1, {"2", "", "1", "3"});
            S->BlankPos = Pos;
            G->Sort(1, Dir);
            const Texts V = Column(1);
            EXPECT_EQ(Pos == blFirst ? V.front() : V.back(), "") << Pos << Dir;
        }
}

TEST_F(SortingTest, CustomAndRawComparisons)
{
    Fill(1, {"ccc", "a", "bb"});
    G->OnGetFormat = [](TObject*, Integer, TSortStyle& S, AnsiString&, AnsiString&) { S = ssCustom; };
    G->OnCustomCompare = [](TObject*, const AnsiString& A, const AnsiString& B, Integer& Res) {
        Res = A.size() < B.size() ? 1 : (A.size() > B.size() ? -1 : 0); // longest first
    };
    G->Sort(1, sdAscending);
    EXPECT_EQ(Column(1), (Texts{"ccc", "bb", "a"}));
    G->OnGetFormat = [](TObject*, Integer, TSortStyle& S, AnsiString&, AnsiString&) { S = ssRaw; };
    G->OnRawCompare = [this](TObject*, Integer C, Integer R1, Integer R2, Integer& Res) {
        Res = G->Cells(C, R1).compare(G->Cells(C, R2)) < 0 ? -1 : 1;
    };
    G->Sort(1, sdAscending);
    EXPECT_EQ(Column(1), (Texts{"a", "bb", "ccc"}));
}

// A sort a handler cancels changes nothing the program can read: the rows stay, and so do the sort
// column and direction the call would have set (a later QSort or header click sorts as before).
TEST_F(SortingTest, ACancelledSortKeepsTheSortColumnAndDirection)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Call;
    };
    const Case Cases[] = {
        {"Sort", [](TDidAririzEvar* G) { G->Sort(2, sdDescending); }},
        {"SortByColumn", [](TDidAririzEvar* G) { G->SortByColumn(2); }},
    };
    for (const bool WithNode : {false, true})
        for (const Case& K : Cases) {
            SCOPED_TRACE(std::string(K.Name) + (WithNode ? " with a node" : ""));
            Fill(1, {"n", "d", "a", "b"});
            G->RemoveAllNodes();
            if (WithNode)
                G->AddNode(1, 4); // sorted inside the node
            TSortSettings* S = G->SortSettings();
            S->Column = 1;
            S->Direction = sdAscending;
            G->OnGetFormat = [](TObject*, Integer, TSortStyle&, AnsiString&, AnsiString&) { Abort(); };
            EXPECT_THROW(K.Call(G), EAbort);
            G->OnGetFormat = nullptr;
            EXPECT_EQ(S->Column, 1);
            EXPECT_EQ(S->Direction, sdAscending);
            EXPECT_EQ(Column(1), (Texts{"n", "d", "a", "b"}));
            G->QSort();
            EXPECT_EQ(Column(1), WithNode ? (Texts{"n", "a", "b", "d"}) : (Texts{"a", "b", "d", "n"}));
        }
}

TEST_F(SortingTest, IndexSortAndTheSettingsText)
{
    Fill(1, {"x", "y", "x", "y"});
    for (Integer R = 1; R <= 4; ++R)
        G->SetCells(2, R, std::to_string(R));
    TSortSettings* S = G->SortSettings();
    S->SortIndexes.AddIndex(1, false);
    S->SortIndexes.AddIndex(2, true);
    G->QSortIndexed();
    EXPECT_EQ(Column(2), (Texts{"2", "4", "1", "3"}));
    S->IndexShow = true;
    const AnsiString Saved = S->SaveToString();
    EXPECT_EQ(Saved, "i;d1;u2");
    G->QUnSort();
    EXPECT_EQ(Column(2), (Texts{"1", "2", "3", "4"}));
    S->SortIndexes.Clear();
    S->IndexShow = false;
    S->LoadFromString(Saved);
    EXPECT_TRUE(S->IndexShow);
    EXPECT_EQ(Column(2), (Texts{"2", "4", "1", "3"}));
    // A column that is not a number, or not one of the grid's, sorts nothing.
    for (const char* Text : {"junk", "u99", "d-5"}) {
        S->LoadFromString(Text);
        EXPECT_EQ(S->Column, -1) << Text;
        EXPECT_EQ(Column(2), (Texts{"2", "4", "1", "3"})) << Text;
    }
    EXPECT_EQ(S->SortIndexes.SaveToString(), "d1;u2");
    S->LoadFromString("d2");
    EXPECT_EQ(S->Column, 2);
    EXPECT_EQ(Column(2), (Texts{"4", "3", "2", "1"}));
    // An index sort needs an index.
    S->SortIndexes.Clear();
    EXPECT_THROW(G->QSortIndexed(), ERudUvudError);
    EXPECT_EQ(Column(2), (Texts{"4", "3", "2", "1"}));
}

TEST_F(SortingTest, RowsCarryTheirHeightsPropertiesMarksAndTheCurrentRow)
{
    Fill(1, {"c", "a", "b"});
    G->SetRowHeights(1, 40);
    G->GetCellProperties(2, 1)->SetReadOnly(true);
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->SetRowSelect(1, true);
    G->SetRow(1);
    G->Navigation()->MoveRowOnSort = true;
    G->Sort(1, sdAscending);
    EXPECT_EQ(Column(1), (Texts{"a", "b", "c"}));
    EXPECT_EQ(G->RowHeights(3), 40);
    EXPECT_EQ(G->RowHeights(1), G->DefaultRowHeight());
    EXPECT_TRUE(G->GetCellProperties(2, 3)->ReadOnly());
    EXPECT_TRUE(G->GetRowSelect(3));
    EXPECT_FALSE(G->GetRowSelect(1));
    EXPECT_EQ(G->Row(), 3) << "the current row follows its data";
    // Without MoveRowOnSort the row stays and OnRowUpdate names where the data went.
    G->Navigation()->MoveRowOnSort = false;
    std::pair<Integer, Integer> Upd{-1, -1};
    G->OnRowUpdate = [&](TObject*, Integer O, Integer N) { Upd = {O, N}; };
    G->Sort(1, sdDescending);
    EXPECT_EQ(G->Row(), 3);
    EXPECT_EQ(Upd, (std::pair<Integer, Integer>{3, 1}));
    EXPECT_EQ(G->SortedRowIndex(1), 1);
    EXPECT_EQ(G->UnSortedRowIndex(1), 1);
    EXPECT_EQ(G->GetUnSortedCell(1, 2), "a");
}

TEST_F(SortingTest, FixedRowsFootersAndColumnZeroStay)
{
    G->SetFixedFooters(1);
    Fill(1, {"c", "a", "b", "total"});
    G->SetCells(0, 1, "1");
    G->SetCells(0, 2, "2");
    G->SetCells(0, 3, "3");
    G->SetCells(1, 0, "head");
    G->SortSettings()->NormalCellsOnly = true;
    G->Sort(1, sdAscending);
    EXPECT_EQ(Column(1), (Texts{"a", "b", "c", "total"}));
    EXPECT_EQ(Column(0), (Texts{"1", "2", "3", ""}));
    EXPECT_EQ(G->Cells(1, 0), "head");
}

TEST_F(SortingTest, LargeRandomSortIsOrderedAndUndone)
{
    std::mt19937 Rng(7);
    Texts In;
    for (int I = 0; I < 5000; ++I)
        In.push_back(std::to_string(Rng() % 1000));
    Fill(1, In);
    for (Integer R = 1; R <= 5000; ++R)
        G->SetCells(2, R, std::to_string(R));
    G->InitSortXRef();
    G->Sort(1, sdAscending);
    std::vector<int> V;
    for (const std::string& S : Column(1))
        V.push_back(std::stoi(S));
    EXPECT_TRUE(std::is_sorted(V.begin(), V.end()));
    // Every row is found in the first order, also after one more sort and rows exchanged.
    for (const bool Again : {false, true}) {
        if (Again) {
            G->Sort(2, sdDescending);
            G->SortLine(1, 10, 20);
        }
        Texts First;
        for (Integer R = 1; R <= 5000; ++R)
            First.push_back(G->GetUnSortedCell(1, R));
        EXPECT_EQ(First, In);
    }
    G->QUnSort();
    EXPECT_EQ(Column(1), In);
    EXPECT_EQ(Column(2)[4999], "5000");
}

TEST_F(SortingTest, MarksFollowTheirRowsAboveHiddenRows)
{
    for (bool Persistent : {false, true}) {
        Fill(1, {"h", "c", "a", "b"});
        G->UnHideRowsAll();
        G->MouseActions()->SetDisjunctRowSelect(true);
        G->MouseActions()->RowSelectPersistent = Persistent;
        G->ClearRowSelect();
        G->HideRow(1); // "h" leaves the display: "c" is display row 1, real row 2
        G->SetRowSelect(Persistent ? 2 : 1, true);
        G->Sort(1, sdAscending);
        EXPECT_EQ(G->Cells(1, 3), "c");
        EXPECT_TRUE(G->GetRowSelect(Persistent ? 4 : 3)) << Persistent;
        EXPECT_EQ(G->GetRowSelectCount(), 1) << Persistent;
        G->UnHideRowsAll();
    }
}

TEST_F(SortingTest, TheFirstOrderComesBackAroundHiddenRows)
{
    // Each case: rows hidden (by real index) before or after the sort, an optional row added
    // while they are hidden; QUnSort restores the first order of the shown rows at once and of
    // every row once all are shown again.
    struct Case {
        const char* Name;
        bool HideBeforeSort;
        bool Insert;
        Texts Shown, All;
    };
    const Case Cases[] = {
        {"hidden after the sort", false, false, {"c", "d", "b"}, {"c", "a", "d", "b"}},
        {"hidden before the sort", true, false, {"c", "d", "b"}, {"c", "a", "d", "b"}},
        {"a row added while hidden", false, true, {"c", "d", "b", "new"}, {"c", "a", "d", "b", "new"}},
    };
    for (const Case& K : Cases) {
        G->UnHideRowsAll();
        Fill(1, {"c", "a", "d", "b"});
        G->InitSortXRef();
        if (K.HideBeforeSort)
            G->HideRow(2); // "a"
        G->Sort(1, sdDescending);
        if (!K.HideBeforeSort)
            G->HideRow(4); // "a", last after the descending sort
        if (K.Insert) {
            G->InsertRows(2, 1);
            G->SetCells(1, 2, "new");
        }
        G->QUnSort();
        EXPECT_EQ(Column(1), K.Shown) << K.Name;
        G->UnHideRowsAll();
        EXPECT_EQ(Column(1), K.All) << K.Name;
        EXPECT_EQ(G->SortedRowIndex(2), 2) << K.Name;
    }
}

// The column that breaks ties takes its style from the texts of the tied rows: numbers there
// order as numbers whatever the other rows of the column hold, whether few or many rows tie.
TEST_F(SortingTest, TiedRowsCompareByTheirOwnTexts)
{
    for (int Others : {1, 40}) {
        Texts Keys{"a", "a"}, Second{"10", "9"};
        for (int I = 0; I < Others; ++I) {
            Keys.push_back("b" + std::to_string(100 + I));
            Second.push_back("x");
        }
        Fill(1, Keys);
        Fill(2, Second);
        G->Sort(1, sdAscending);
        EXPECT_EQ(Column(2)[0], "9") << Others;
        EXPECT_EQ(Column(2)[1], "10") << Others;
        G->Sort(1, sdDescending);
        const Texts Down = Column(2);
        EXPECT_EQ(Down[Down.size() - 2], "10") << Others;
        EXPECT_EQ(Down.back(), "9") << Others;
    }
}

// A sort column where every row ties with many others: the number column that breaks the ties
// (with blanks) and then the row's id order them, in both directions and with blanks either
// end, also when the rows stand in another order first.
TEST_F(SortingTest, ManyTiesAreBrokenByANumberColumnWithBlanks)
{
    constexpr int N = 300;
    struct Row {
        int Key;
        bool Blank;
        int Value;
        std::string Id;
    };
    std::vector<Row> Rows;
    G->SetColCount(4);
    G->SetRowCount(N + 1);
    for (int I = 0; I < N; ++I) {
        char Id[8];
        std::snprintf(Id, sizeof Id, "r%03d", I);
        Row R{I % 3, I % 5 == 0, (I * 7) % 11 - 5, Id};
        Rows.push_back(R);
        G->SetCells(1, I + 1, std::to_string(R.Key));
        G->SetCells(2, I + 1, R.Blank ? "" : std::to_string(R.Value));
        G->SetCells(3, I + 1, R.Id);
    }
    G->InitSortXRef();
    TSortSettings* S = G->SortSettings();
    for (bool Ignore : {false, true})
        for (TSortBlankPosition Pos : {blFirst, blLast})
            for (TSortDirection Dir : {sdAscending, sdDescending})
                for (bool Shuffled : {false, true}) {
                    S->IgnoreBlanks = Ignore;
                    S->BlankPos = Pos;
                    G->QUnSort();
                    if (Shuffled)
                        G->Sort(3, sdDescending);
                    G->Sort(1, Dir);
                    const int Sign = Dir == sdAscending ? 1 : -1;
                    std::vector<Row> Want = Rows;
                    std::stable_sort(Want.begin(), Want.end(), [&](const Row& A, const Row& B) {
                        if (A.Key != B.Key)
                            return Sign * (A.Key - B.Key) < 0;
                        if (Ignore && A.Blank != B.Blank)
                            return A.Blank == (Pos == blFirst);
                        const int VA = A.Blank ? 0 : A.Value, VB = B.Blank ? 0 : B.Value;
                        if (VA != VB)
                            return Sign * (VA - VB) < 0;
                        return Sign * A.Id.compare(B.Id) < 0;
                    });
                    Texts Ids;
                    for (const Row& R : Want)
                        Ids.push_back(R.Id);
                    EXPECT_EQ(Column(3), Ids) << Ignore << Pos << Dir << Shuffled;
                }
}

// A date column whose every row ties with others, broken by a number column read as numbers
// whatever its texts say ("abc" and "-nan", no decimal numbers, count as 0; -0 equals 0), then by
// the row's id: in each direction, the ties ordered as the comparison orders them in turn.
TEST_F(SortingTest, DateTiesAreBrokenByTheNextColumnsNumbersAsTheirComparisonOrdersThem)
{
    const Texts Dates{"01/02/2020", "15/01/2020", "01/02/2019", "31/12/2019"};
    const Texts Plain{"-0", "0", "abc", "1e3", "-5", "2.50", "12 ", "+3", "", "-5", "abc"};
    for (bool WithNaN : {false, true}) {
        Texts Numbers = Plain;
        if (WithNaN)
            Numbers.push_back("-nan");
        struct Row {
            int Date;
            double Value;
            bool Valid;
            std::string Id;
        };
        std::vector<Row> Rows;
        const int N = 64; // sixteen rows a date: their runs are sorted by insertion
        G->SetRowCount(N + 1);
        for (int I = 0; I < N; ++I) {
            char Id[8];
            std::snprintf(Id, sizeof Id, "r%02d", I);
            const std::string& Number = Numbers[static_cast<size_t>(I * 5) % Numbers.size()];
            G->SetCells(1, I + 1, Dates[static_cast<size_t>(I) % Dates.size()]);
            G->SetCells(2, I + 1, Number);
            G->SetCells(3, I + 1, Id);
            double V = 0;
            const bool Valid = Number != "abc" && Number != "-nan";
            if (Valid && !Number.empty())
                V = std::strtod(Number.c_str(), nullptr);
            Rows.push_back({static_cast<int>(I % Dates.size()), V, Valid, Id});
        }
        const int DateRank[] = {3, 2, 0, 1}; // the dates' places in time
        G->OnGetFormat = [](TObject*, Integer ACol, TSortStyle& S, AnsiString&, AnsiString&) {
            if (ACol == 2)
                S = ssNumeric;
        };
        G->InitSortXRef();
        for (TSortDirection Dir : {sdAscending, sdDescending}) {
            SCOPED_TRACE(testing::Message() << "NaN " << WithNaN << " direction " << Dir);
            G->QUnSort();
            G->Sort(1, Dir);
            const int Sign = Dir == sdAscending ? 1 : -1;
            auto Compare = [&](const Row& A, const Row& B) {
                const double VA = A.Valid ? A.Value : 0, VB = B.Valid ? B.Value : 0;
                if ((A.Valid || B.Valid) && (VA < VB || VA > VB))
                    return Sign * (VA < VB ? -1 : 1);
                return Sign * A.Id.compare(B.Id);
            };
            // The rows of each date in their first order, then each run by insertion.
            std::vector<Row> Want = Rows;
            std::stable_sort(Want.begin(), Want.end(), [&](const Row& A, const Row& B) {
                return Sign * (DateRank[A.Date] - DateRank[B.Date]) < 0;
            });
            for (size_t From = 0; From < Want.size(); From += N / Dates.size())
                for (size_t K = From + 1; K < From + N / Dates.size(); ++K)
                    for (size_t P = K; P > From && Compare(Want[P], Want[P - 1]) < 0; --P)
                        std::swap(Want[P], Want[P - 1]);
            Texts Ids;
            for (const Row& R : Want)
                Ids.push_back(R.Id);
            EXPECT_EQ(Column(3), Ids);
        }
        G->OnGetFormat = nullptr;
    }
}

// Dates tied many times over are ordered by the texts of the next column as its comparison orders
// them, in both styles that fold texts: texts sharing their first eight bytes, differing in case
// only, or one the start of another.
TEST_F(SortingTest, DateTiesAreBrokenByTheNextColumnsTextsAsTheirComparisonOrdersThem)
{
    const Texts Dates{"01/02/2020", "15/01/2020", "01/02/2019"};
    const int DateRank[] = {2, 1, 0};
    const Texts Words{"Apple pie", "apple pie", "Apple pit", "Apple", "Apple pie a",
                      "banana",    "B",         "",          "apple"};
    const int N = 60;
    G->SetRowCount(N + 1);
    struct Row {
        int Date;
        std::string Text, Id;
    };
    std::vector<Row> Rows;
    for (int I = 0; I < N; ++I) {
        char Id[8];
        std::snprintf(Id, sizeof Id, "r%02d", I);
        const std::string& W = Words[static_cast<size_t>(I * 7 + I / 9) % Words.size()];
        G->SetCells(1, I + 1, Dates[static_cast<size_t>(I) % Dates.size()]);
        G->SetCells(2, I + 1, W);
        G->SetCells(3, I + 1, Id);
        Rows.push_back({I % 3, W, Id});
    }
    auto NoCase = [](const std::string& A, const std::string& B) {
        for (size_t I = 0; I < std::min(A.size(), B.size()); ++I) {
            const int X = std::toupper(static_cast<unsigned char>(A[I])),
                      Y = std::toupper(static_cast<unsigned char>(B[I]));
            if (X != Y)
                return X < Y ? -1 : 1;
        }
        if (A.size() != B.size())
            return A.size() < B.size() ? -1 : 1;
        return A.compare(B) < 0 ? -1 : A.compare(B) > 0 ? 1 : 0;
    };
    G->InitSortXRef();
    for (const TSortStyle Style : {ssAlphabetic, ssAlphaNoCase})
        for (const TSortDirection Dir : {sdAscending, sdDescending}) {
            SCOPED_TRACE(testing::Message() << "style " << Style << " direction " << Dir);
            G->OnGetFormat = [Style](TObject*, Integer ACol, TSortStyle& S, AnsiString&, AnsiString&) {
                if (ACol == 2)
                    S = Style;
            };
            G->QUnSort();
            G->Sort(1, Dir);
            const int Sign = Dir == sdAscending ? 1 : -1;
            std::vector<Row> Want = Rows;
            std::stable_sort(Want.begin(), Want.end(), [&](const Row& A, const Row& B) {
                if (A.Date != B.Date)
                    return Sign * (DateRank[A.Date] - DateRank[B.Date]) < 0;
                const int T = Style == ssAlphaNoCase ? NoCase(A.Text, B.Text)
                                                     : (A.Text < B.Text   ? -1
                                                        : A.Text > B.Text ? 1
                                                                          : 0);
                if (T != 0)
                    return Sign * T < 0;
                return Sign * A.Id.compare(B.Id) < 0;
            });
            Texts Ids;
            for (const Row& R : Want)
                Ids.push_back(R.Id);
            EXPECT_EQ(Column(3), Ids);
        }
    G->OnGetFormat = nullptr;
}

// Marks that persist over hiding stay on their rows, hidden or shown, when the first order comes
// back around hidden rows.
TEST_F(SortingTest, PersistentMarksStayOnTheirRowsWhenTheFirstOrderComesBack)
{
    Fill(1, {"c", "a", "d", "b"});
    G->InitSortXRef();
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->MouseActions()->RowSelectPersistent = true;
    G->Sort(1, sdDescending); // d c b a
    G->SetRowSelect(2, true); // c
    G->SetRowSelect(4, true); // a
    G->HideRow(2);
    G->QUnSort();
    EXPECT_EQ(Column(1), (Texts{"a", "d", "b"}));
    G->UnHideRowsAll();
    EXPECT_EQ(Column(1), (Texts{"c", "a", "d", "b"}));
    Texts Marked;
    for (Integer R = 1; R < G->RowCount(); ++R)
        if (G->GetRowSelect(G->RealRowIndex(R)))
            Marked.push_back(G->Cells(1, R));
    EXPECT_EQ(Marked, (Texts{"c", "a"}));
}

TEST_F(SortingTest, SortLineExchangesTwoRowsOutOfOrder)
{
    Fill(1, {"b", "a", "a", "a"});
    Fill(2, {"x", "y", "z", "z"});
    G->SetCells(3, 3, "2");
    G->SetCells(3, 4, "1");
    G->SetRowHeights(1, 30);
    EXPECT_TRUE(G->SortLine(1, 1, 2));
    EXPECT_EQ(Column(1), (Texts{"a", "b", "a", "a"}));
    EXPECT_EQ(G->RowHeights(2), 30) << "the row travels whole";
    EXPECT_FALSE(G->SortLine(1, 1, 2)) << "in order already";
    EXPECT_TRUE(G->SortLine(1, 3, 1)) << "a tie decided by the next column: z after y";
    EXPECT_EQ(Column(2), (Texts{"z", "x", "y", "z"}));
    EXPECT_TRUE(G->SortLine(1, 1, 4)) << "a tie over two columns goes to the third";
    EXPECT_EQ(Column(3), (Texts{"1", "", "", "2"}));
    G->SetCells(3, 4, "1");
    EXPECT_FALSE(G->SortLine(1, 1, 4)) << "equal rows stay";
    G->SortSettings()->Direction = sdDescending;
    EXPECT_TRUE(G->SortLine(1, 1, 2));
    EXPECT_EQ(Column(1), (Texts{"b", "a", "a", "a"}));
}

TEST_F(SortingTest, GlyphsAreCopiedBySettersAndAssign)
{
    TBitmap B;
    B.SetWidth(8);
    B.SetHeight(6);
    G->SortSettings()->SetUpGlyph(&B);
    B.SetWidth(3);
    EXPECT_EQ(G->SortSettings()->UpGlyph()->Width(), 8) << "the setter copies";
    TSortSettings Other;
    Other.Assign(G->SortSettings());
    EXPECT_EQ(Other.UpGlyph()->Width(), 8);
    EXPECT_NE(Other.UpGlyph(), G->SortSettings()->UpGlyph());
    EXPECT_TRUE(Other.DownGlyph()->Empty());
}

} // namespace

// Texts that differ only beyond their first eight or sixteen bytes, in case only, in length only
// or in bytes above 0x7F (those that are letters but for their high bit too) or next to the
// letters, blanks, numbers around zero and numbers spread over the whole range of values: each
// style and direction gives the order its comparison defines, equal rows in their first order.
TEST_F(SortingTest, LongSharedPrefixesCaseAndZeroOrderAsTheirComparison)
{
    std::mt19937 Rng(7);
    const std::string Stems[] = {"",
                                 "Name Abc",
                                 "Name Abc 1234567",
                                 "name abc 1234567",
                                 "Name Abc 12345678",
                                 "Name \xC3\xA9t\xC3\xA9",
                                 "NAME"};
    Texts Words;
    for (int I = 0; I < 300; ++I) {
        std::string W = Stems[Rng() % std::size(Stems)];
        const unsigned Tail = Rng() % 4;
        for (unsigned K = 0; K < Tail; ++K)
            W += "aBz~\x01`{@[AZ\xD0\xE1\xFA"[Rng() % 14];
        Words.push_back(W);
    }
    Texts Numbers;
    const char* NumberTexts[] = {"0", "-0", "0.0", "-1.5", "1e3", "-1e3", "7", "", "12.25"};
    const char* WideTexts[] = {"1e300", "-2.5e-300", "123456789012345678", "0.001"};
    char Text[32];
    for (int I = 0; I < 300; ++I) {
        if (I % 3 == 0) {
            // Every bit of the value differs somewhere among these.
            std::snprintf(Text, sizeof Text, "%d.%02u", static_cast<int>(Rng() % 2000000) - 1000000,
                          static_cast<unsigned>(Rng() % 100));
            Numbers.push_back(Text);
        } else if (I % 3 == 1) {
            Numbers.push_back(WideTexts[Rng() % std::size(WideTexts)]);
        } else {
            Numbers.push_back(NumberTexts[Rng() % std::size(NumberTexts)]);
        }
    }

    auto Upper = [](std::string S) {
        for (char& C : S)
            if (C >= 'a' && C <= 'z')
                C = static_cast<char>(C - 32);
        return S;
    };
    // -1, 0 or 1 by the style's comparison, ascending.
    auto ByStyle = [&](TSortStyle St, const std::string& A, const std::string& B) {
        if (St == ssNumeric) {
            const double X = A.empty() ? 0 : std::stod(A), Y = B.empty() ? 0 : std::stod(B);
            return X < Y ? -1 : (X > Y ? 1 : 0);
        }
        if (St == ssAlphaNoCase) {
            const int U = Upper(A.substr(0, std::min(A.size(), B.size())))
                              .compare(Upper(B.substr(0, std::min(A.size(), B.size()))));
            if (U != 0)
                return U < 0 ? -1 : 1;
            if (A.size() != B.size())
                return A.size() < B.size() ? -1 : 1;
        }
        const int C = A.compare(B);
        return C < 0 ? -1 : (C > 0 ? 1 : 0);
    };

    TSortSettings* S = G->SortSettings();
    S->Full = false;
    for (TSortStyle St : {ssAlphabetic, ssAlphaNoCase, ssNumeric})
        for (TSortDirection Dir : {sdAscending, sdDescending})
            for (bool Blanks : {false, true}) {
                const Texts& In = St == ssNumeric ? Numbers : Words;
                Fill(1, In);
                Texts Ids;
                for (size_t I = 0; I < In.size(); ++I) {
                    Ids.push_back(std::to_string(I));
                    G->SetCells(2, static_cast<Integer>(I) + 1, Ids.back());
                }
                G->OnGetFormat = [&](TObject*, Integer, TSortStyle& Style, AnsiString&, AnsiString&) {
                    Style = St;
                };
                S->IgnoreBlanks = Blanks;
                S->BlankPos = blLast;
                G->InitSortXRef();
                G->Sort(1, Dir);
                std::vector<size_t> Want(In.size());
                std::iota(Want.begin(), Want.end(), 0);
                std::stable_sort(Want.begin(), Want.end(), [&](size_t A, size_t B) {
                    if (Blanks && In[A].empty() != In[B].empty())
                        return In[B].empty();
                    const int R = ByStyle(St, In[A], In[B]);
                    return Dir == sdAscending ? R < 0 : R > 0;
                });
                Texts WantIds;
                for (size_t I : Want)
                    WantIds.push_back(Ids[I]);
                EXPECT_EQ(Column(2), WantIds) << St << " " << Dir << " " << Blanks;
                G->QUnSort();
            }
}

// Texts sharing prefixes of every length around the eight-byte steps the sort folds texts in, then
// differing in case, in a zero byte, in one letter or in their length, both in the column that
// breaks the ties of the sort column and as the sort column itself (many rows tying on one text):
// ordered as their comparison orders them, then by the row's number, in both directions, with
// blanks placed apart or not.
TEST_F(SortingTest, SharedPrefixesOfEveryLengthOrderAsTheirComparisonWhenBreakingTies)
{
    std::mt19937 Rng(11);
    const size_t Lengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 40};
    const char Tails[] = {'a', 'A', 'z', 'Z', '\0', 'q', 'Q'};
    Texts Keys, Words, Ids;
    for (int I = 0; I < 400; ++I) {
        Keys.push_back(std::string(1, "abc"[Rng() % 3]));
        std::string W(Lengths[Rng() % std::size(Lengths)], 'q');
        if (!W.empty() && Rng() % 4 == 0)
            W[Rng() % W.size()] = Rng() % 2 ? 'Q' : 'r';
        for (unsigned K = Rng() % 3; K > 0; --K)
            W += Tails[Rng() % std::size(Tails)];
        if (Rng() % 12 == 0)
            W.clear();
        Words.push_back(W);
        Ids.push_back(std::to_string(I));
    }
    Fill(1, Keys);
    Fill(2, Words);
    Fill(3, Ids);
    auto Upper = [](std::string S) {
        for (char& C : S)
            if (C >= 'a' && C <= 'z')
                C = static_cast<char>(C - 32);
        return S;
    };
    auto Sign = [](int V) { return V < 0 ? -1 : (V > 0 ? 1 : 0); };
    TSortSettings* S = G->SortSettings();
    S->Full = true;
    S->BlankPos = blLast;
    for (TSortStyle St : {ssAlphabetic, ssAlphaNoCase})
        for (TSortDirection Dir : {sdAscending, sdDescending})
            for (bool Blanks : {false, true})
                for (Integer By : {1, 2}) {
                    G->OnGetFormat = [&](TObject*, Integer ACol, TSortStyle& Style, AnsiString&,
                                         AnsiString&) {
                        Style = ACol == 2 ? St : (ACol == 3 ? ssNumeric : ssAlphabetic);
                    };
                    S->IgnoreBlanks = Blanks;
                    G->InitSortXRef();
                    G->Sort(By, Dir);
                    // -1, 0 or 1: how row A orders against row B in a column, in the sort's direction.
                    auto Cmp = [&](Integer Col, size_t A, size_t B) {
                        const std::string& X = Col == 1 ? Keys[A] : Words[A];
                        const std::string& Y = Col == 1 ? Keys[B] : Words[B];
                        if (Blanks && X.empty() != Y.empty())
                            return X.empty() ? 1 : -1;
                        int R = 0;
                        if (Col == 3)
                            R = Sign(static_cast<int>(A) - static_cast<int>(B));
                        else if (Col == 2 && St == ssAlphaNoCase) {
                            const size_t M = std::min(X.size(), Y.size());
                            R = Sign(Upper(X.substr(0, M)).compare(Upper(Y.substr(0, M))));
                            if (R == 0)
                                R = Sign(static_cast<int>(X.size()) - static_cast<int>(Y.size()));
                            if (R == 0)
                                R = Sign(X.compare(Y));
                        } else
                            R = Sign(X.compare(Y));
                        return Dir == sdAscending ? R : -R;
                    };
                    std::vector<size_t> Want(Words.size());
                    std::iota(Want.begin(), Want.end(), 0);
                    std::stable_sort(Want.begin(), Want.end(), [&](size_t A, size_t B) {
                        for (Integer Col = By; Col <= 3; ++Col)
                            if (const int R = Cmp(Col, A, B))
                                return R < 0;
                        return false;
                    });
                    Texts WantIds;
                    for (size_t I : Want)
                        WantIds.push_back(Ids[I]);
                    EXPECT_EQ(Column(3), WantIds) << St << " " << Dir << " " << Blanks << " by " << By;
                    G->QUnSort();
                }
}

namespace {

// Columns whose style the sort finds from their texts, as the sort column and as the columns that
// break its ties (read together when many rows tie): numbers in the forms read in one pass with
// their values, a column that reads as numbers until a text makes it a text column, and short
// texts that differ only in a zero byte at their end, which order after the same text without it.
TEST_F(SortingTest, DetectedColumnsOrderAsTheirComparisonWhenBreakingTies)
{
    using namespace std::string_literals;
    struct Case {
        const char* Name;
        Texts Col1, Col2;
        std::vector<int> Want;          // the rows' first places, in the order wanted
        TSortStyle Style = ssAutomatic; // every column's
    };
    const Case Cases[] = {
        {"numbers",
         {"-2", "10", "-0.5", "5.", "1234567890123456", "0", "-10", "-0"},
         {"", "", "", "", "", "", "", ""},
         {6, 0, 2, 5, 7, 3, 1, 4}},
        {"numbers breaking ties",
         {"k", "k", "k", "k", "k", "k"},
         {"3.25", "-3.5", "3.2", "-3.25", "12", "3.20"},
         {1, 3, 2, 5, 0, 4}},
        {"numbers, then a text", {"9", "10", "2", "b", "1"}, {"", "", "", "", ""}, {4, 1, 2, 0, 3}},
        {"numbers, then a text, read as texts or numbers",
         {"9", "10", "2", "b", "1"},
         {"", "", "", "", ""},
         {4, 1, 2, 0, 3},
         ssAlphaNumeric},
        {"numbers, then a text, breaking ties",
         {"k", "k", "k", "k", "k"},
         {"9", "10", "2", "b", "1"},
         {4, 1, 2, 0, 3},
         ssAlphaNumeric},
        {"a zero byte in the sort column",
         {"ab\0"s, "ab", "ab\0"s, "ab", "a"},
         {"", "", "", "", ""},
         {4, 1, 3, 0, 2}},
        {"a zero byte in the column breaking ties",
         {"k", "k", "k", "k", "k"},
         {"x\0"s, "x", "x\0\0"s, "x", "x\0"s},
         {1, 3, 0, 4, 2}},
        // A text the same as the row's above but for zero bytes at its end, in either column.
        {"zero bytes after the text above",
         {"x", "x\0"s, "x\0"s, "x", "x\0\0"s, "x\0\0"s, "x\0"s},
         {"", "", "", "", "", "", ""},
         {0, 3, 1, 2, 6, 4, 5}},
        {"zero bytes after the text above, breaking ties",
         {"k", "k", "k", "k", "k", "k"},
         {"y\0"s, "y", "y", "y\0"s, "y\0"s, "y\0\0"s},
         {1, 2, 0, 3, 4, 5}},
        // The column breaking ties takes its style from the rows that tie only: the "x" of the row
        // that ties with none (above) makes no text of it, the same "x" of a row that ties does.
        {"a text the row above shares without tying",
         {"u", "t", "t", "t"},
         {"x", "x", "10", "9"},
         {2, 3, 1, 0}},
    };
    G->SortSettings()->Full = true;
    for (const Case& K : Cases) {
        // Column 3, the last to break ties, holds texts naming the rows' first places.
        auto Id = [](int I) { return "r" + std::to_string(I); };
        Texts Ids, Want;
        for (size_t I = 0; I < K.Col1.size(); ++I)
            Ids.push_back(Id(static_cast<int>(I)));
        for (int I : K.Want)
            Want.push_back(Id(I));
        Fill(1, K.Col1);
        Fill(2, K.Col2);
        Fill(3, Ids);
        G->OnGetFormat = [&](TObject*, Integer, TSortStyle& S, AnsiString&, AnsiString&) {
            if (K.Style != ssAutomatic)
                S = K.Style;
        };
        G->InitSortXRef();
        G->Sort(1, sdAscending);
        EXPECT_EQ(Column(3), Want) << K.Name;
        G->QUnSort();
        EXPECT_EQ(Column(3), Ids) << K.Name;
    }
}

// The values number columns sort by, whatever form the text takes: plain decimal texts and the
// ones that need the prefix, suffix, separators or blanks taken off order alike.
TEST_F(SortingTest, NumberTextsOfEveryFormOrderByTheirValues)
{
    struct Case {
        const char* Name;
        TSortStyle Style;
        char Decimal, Thousands;
        const char *Prefix, *Suffix;
        Texts In, Up;
    };
    const Case Cases[] = {
        {"plain",
         ssNumeric,
         '.',
         ',',
         "",
         "",
         {"12 ", "+3", "1e2", "-.5", "1.", " 7", "0x10", "-0", "abc", "2.50"},
         // "abc" counts as 0 beside "-0", and "0x10" (no decimal number, it starts with 0) too;
         // equal values keep their order.
         {"-.5", "0x10", "-0", "abc", "1.", "2.50", "+3", " 7", "12 ", "1e2"}},
        {"overflow", ssNumeric, '.', ',', "", "", {"1e999", "5", "-1e999"}, {"-1e999", "5", "1e999"}},
        // Up to 15 digits and more: texts of the same double tie, the nearest others do not.
        {"many digits",
         ssNumeric,
         '.',
         ',',
         "",
         "",
         {"0.3", "0.30000000000000004", "0.1", "0.29999999999999999", "123456789012345", "123456789012344.9"},
         {"0.1", "0.3", "0.29999999999999999", "0.30000000000000004", "123456789012344.9",
          "123456789012345"}},
        {"decimal comma",
         ssNumeric,
         ',',
         '.',
         "",
         "",
         {"1,5", "1,25", "-2", "10"},
         {"-2", "1,25", "1,5", "10"}},
        {"thousands",
         ssFinancial,
         '.',
         ',',
         "",
         "",
         {"1,000.5", "999.75", "-1,000"},
         {"-1,000", "999.75", "1,000.5"}},
        {"prefix and suffix",
         ssNumeric,
         '.',
         ',',
         "$",
         "%",
         {"$12%", "$3%", "$-1%", "4"},
         {"$-1%", "$3%", "4", "$12%"}},
    };
    for (const Case& K : Cases) {
        FormatSettings.DecimalSeparator = K.Decimal;
        FormatSettings.ThousandSeparator = K.Thousands;
        Fill(1, K.In);
        G->OnGetFormat = [&](TObject*, Integer, TSortStyle& S, AnsiString& P, AnsiString& Sf) {
            S = K.Style;
            P = K.Prefix;
            Sf = K.Suffix;
        };
        G->InitSortXRef();
        G->Sort(1, sdAscending);
        EXPECT_EQ(Column(1), K.Up) << K.Name;
        G->QUnSort();
        EXPECT_EQ(Column(1), K.In) << K.Name;
    }
}

// Sorting by the displayed texts: the order is the display hook's, and a hook that writes cells
// while the keys are read (here into columns far to the right, which regrows every row) leaves
// the sort sound.
TEST_F(SortingTest, DisplayedTextsOrderAndAHookThatWritesCellsIsHarmless)
{
    Fill(1, {"c", "c", "a", "b", "a", "b", "b", "d"});
    Fill(2, {"1", "2", "3", "4", "5", "6", "7", "8"});
    G->SortSettings()->SortOnVirtualCells = true;
    G->SetDisplayLimit(G->RowCount());
    Integer Writes = 0;
    G->OnGetDisplText = [&](TObject*, Integer ACol, Integer ARow, AnsiString& Value) {
        if (ACol == 1)
            Value = Value == "a" ? "z" : Value; // "a" shows as "z"
        // Into this row and the one above, read just before (whose cells move as it grows).
        G->SetCells(40 + Writes % 8, ARow, "x");
        if (ARow > 1)
            G->SetCells(48 + Writes % 16, ARow - 1, "x");
        ++Writes;
    };
    G->InitSortXRef();
    G->Sort(1, sdAscending);
    EXPECT_EQ(Column(1), (Texts{"b", "b", "b", "c", "c", "d", "a", "a"}));
    EXPECT_EQ(Column(2), (Texts{"4", "6", "7", "1", "2", "8", "3", "5"}));
    EXPECT_GT(Writes, 0);
    G->SortSettings()->SortOnVirtualCells = false;
    G->Sort(1, sdAscending);
    EXPECT_EQ(Column(1), (Texts{"a", "a", "b", "b", "b", "c", "c", "d"}));
}

// A grid class of the program's own whose cell types are worked out by code that writes cells
// (ever further to the right of the cell asked about, which moves the row's cells as it grows).
class TTypeWritesCells : public TDidAririzEvar {
public:
    using TDidAririzEvar::TDidAririzEvar;
    TCellType GetCellType(Integer ACol, Integer ARow) override
    {
        SetCells(40 + Writes++ % 200, ARow, "x");
        return TDidAririzEvar::GetCellType(ACol, ARow);
    }
    Integer Writes = 0;
};

// Two columns that break the ties of many rows are read in one pass over the rows; a cell type
// asked while the first is read (a check box there) may move the cells of the second, which are
// then fetched again: the check states and then the ids order the rows.
TEST_F(SortingTest, ACellTypeThatWritesCellsWhileTiesAreReadLeavesTheSortSound)
{
    auto* D = New<TTypeWritesCells>(Form);
    D->SetParent(Form);
    D->SetBounds(0, 0, 600, 400);
    D->SetColCount(4);
    constexpr int Rows = 300;
    D->SetRowCount(Rows + 1);
    Texts Unchecked, Checked;
    for (int I = 0; I < Rows; ++I) {
        char Id[8];
        std::snprintf(Id, sizeof Id, "r%03d", I);
        D->SetCells(1, I + 1, "k");
        D->SetCells(3, I + 1, Id);
        if (I % 2 == 0)
            D->AddCheckBox(2, I + 1, I % 4 == 0, false);
        (I % 4 == 0 ? Checked : Unchecked).push_back(Id);
    }
    Texts Want = Unchecked;
    Want.insert(Want.end(), Checked.begin(), Checked.end());
    D->SortSettings()->SortOnVirtualCells = false;
    D->SortSettings()->Full = true;
    D->InitSortXRef();
    D->Sort(1, sdAscending);
    EXPECT_EQ(sorttest::Column(D, 3), Want);
    D->Free();
}

// A grid class of the program's own that shows other texts than it stores ("a" as "z").
class TShownOtherwise : public TDidAririzEvar {
public:
    using TDidAririzEvar::TDidAririzEvar;
    void GetDisplText(Integer ACol, Integer ARow, AnsiString& Value) override
    {
        TDidAririzEvar::GetDisplText(ACol, ARow, Value);
        if (ACol == 1 && Value == "a")
            Value = "z";
    }
};

// Every way the grid shows a cell otherwise than it stores it orders the sort by what is shown,
// without a display hook too: a derived class's own display text, a wide-text hook, a link shown
// in the text; with none of them the stored texts order it.
TEST_F(SortingTest, ShownTextsOrderTheSortWhateverShowsThem)
{
    struct Case {
        const char* Name;
        std::function<TDidAririzEvar*()> Make;
        Texts In, Up;
    };
    auto Plain = [this] { return G; };
    const Case Cases[] = {
        {"stored", Plain, {"c", "a", "b"}, {"a", "b", "c"}},
        {"derived class",
         [this] {
             auto* D = New<TShownOtherwise>(Form);
             D->SetParent(Form);
             D->SetBounds(0, 0, 600, 400);
             D->SetColCount(4);
             return static_cast<TDidAririzEvar*>(D);
         },
         {"c", "a", "b"},
         {"b", "c", "a"}},
        {"wide text hook",
         [this] {
             G->OnGetDisplWideText = [](TObject*, Integer ACol, Integer, WideString& Value) {
                 if (ACol == 1 && Value == u"a")
                     Value = u"z";
             };
             return G;
         },
         {"c", "a", "b"},
         {"b", "c", "a"}},
        {"link in the text",
         [this] {
             G->SetURLShowInText(true);
             return G;
         },
         {"c", "www.a.com", "b"},
         {"www.a.com", "b", "c"}},
    };
    for (const Case& K : Cases) {
        TDidAririzEvar* Grid = K.Make();
        Grid->SetRowCount(static_cast<Integer>(K.In.size()) + 1);
        Grid->SetDisplayLimit(Grid->RowCount());
        for (size_t I = 0; I < K.In.size(); ++I)
            Grid->SetCells(1, static_cast<Integer>(I) + 1, K.In[I]);
        Grid->InitSortXRef();
        Grid->Sort(1, sdAscending);
        Texts Got;
        for (Integer R = 1; R < Grid->RowCount(); ++R)
            Got.push_back(Grid->Cells(1, R));
        EXPECT_EQ(Got, K.Up) << K.Name;
        G->OnGetDisplWideText = nullptr;
        G->SetURLShowInText(false);
    }
}

// The passes the sorts run, called on their own over part of the rows: the rows outside stay, and
// the indexed comparison carries each entry's direction.
TEST_F(SortingTest, SortPassesOverPartOfTheRowsAndTheIndexedComparison)
{
    Fill(1, {"d", "b", "c", "a", "e", "b"});
    Fill(2, {"1", "2", "3", "4", "5", "6"});
    G->InitSortXRef();
    G->QuickSortRows(1, 2, 5);
    EXPECT_EQ(Column(1), (Texts{"d", "a", "b", "c", "e", "b"}));
    EXPECT_EQ(Column(2), (Texts{"1", "4", "2", "3", "5", "6"}));
    G->QuickSortRowsRef(0, 1, 4);
    EXPECT_EQ(Column(2), (Texts{"1", "2", "3", "4", "5", "6"}));

    TSortSettings* S = G->SortSettings();
    S->SortIndexes.AddIndex(1, false); // column 1 descending
    S->SortIndexes.AddIndex(2, true);  // then column 2 ascending
    G->QuickSortRowsIndexed(0, 1, 6);
    EXPECT_EQ(Column(1), (Texts{"e", "d", "c", "b", "b", "a"}));
    EXPECT_EQ(Column(2), (Texts{"5", "1", "3", "2", "6", "4"}));
    G->QuickSortRowsIndexed(1, 1, 6); // from the second entry: column 2 alone
    EXPECT_EQ(Column(2), (Texts{"1", "2", "3", "4", "5", "6"}));

    struct Case {
        Integer Index, Row1, Row2;
        bool Full;
        Integer Want;
    };
    // Rows 2 and 6 hold "b"; rows 1 ("d") and 4 ("a").
    const Case Cases[] = {
        {0, 1, 4, true, -1},                      // "d" before "a" when descending
        {0, 4, 1, true, 1},  {0, 2, 6, true, -1}, // tie on "b": column 2 ascending decides
        {0, 2, 6, false, 0},                      // without Full the first entry alone
        {1, 6, 2, true, 1},  {2, 1, 4, true, 0},  // past the entries
    };
    for (const Case& K : Cases) {
        S->Full = K.Full;
        EXPECT_EQ(G->CompareLineIndexed(K.Index, K.Row1, K.Row2), K.Want)
            << K.Index << " " << K.Row1 << " " << K.Row2 << " " << K.Full;
    }
}

// A node that starts on the last row of another and reaches past it stands at the level of the
// node it starts in, not below it: the rows of the first node that the second one heads are no
// rows to order. A sort by either direction leaves every node row on its place, and once the
// nodes are gone no row keeps a record of column 0 for a level.
TEST_F(SortingTest, GroupSortLeavesARowHeadingANodeOnItsPlace)
{
    Fill(1, {"a", "N1", "N2", "N3", "b", "c"});
    Fill(2, {"5", "4", "3", "9", "1", "2"});
    G->AddNode(2, 2); // rows 2..3
    G->AddNode(3, 3); // rows 3..5, starting on the last row of the first
    G->AddNode(4, 2); // rows 4..5
    TSortSettings* S = G->SortSettings();
    S->Column = 2;
    for (const TSortDirection Dir : {sdAscending, sdDescending}) {
        S->Direction = Dir;
        G->QSort();
        EXPECT_EQ(Column(1), (Texts{"a", "N1", "N2", "N3", "b", "c"})) << Dir;
        for (Integer R : {2, 3, 4})
            EXPECT_TRUE(G->IsNode(R)) << R;
    }
    G->RemoveAllNodes();
    for (Integer R = 0; R < G->RowCount(); ++R)
        EXPECT_FALSE(G->HasCellProperties(0, R)) << R;
}

// Sorting inside groups: only the groups of the deepest node level are ordered, each within its
// own rows; node rows, shallower rows, contracted groups and rows outside nodes stay.
TEST_F(SortingTest, GroupSortsOrderTheDeepestGroupsOnly)
{
    // Row 1 a node over rows 1..7, row 2 a nested node over 2..5, row 6 another over 6..7 (one
    // data row: nothing to order), row 8 outside any node.
    Fill(1, {"N1", "N2", "c", "a", "b", "N3", "z", "y"});
    for (Integer R = 1; R <= 8; ++R)
        G->SetCells(2, R, std::to_string(9 - R));
    G->AddNode(1, 7);
    G->AddNode(2, 4);
    G->AddNode(6, 2);
    G->SetRow(3); // "c"
    G->Navigation()->MoveRowOnSort = true;
    TSortSettings* S = G->SortSettings();
    S->Column = 1;
    S->Direction = sdAscending;
    G->QSortGroup();
    EXPECT_EQ(Column(1), (Texts{"N1", "N2", "a", "b", "c", "N3", "z", "y"}));
    EXPECT_EQ(G->Row(), 5); // the current row followed "c"
    S->Direction = sdDescending;
    G->QSortGroup();
    EXPECT_EQ(Column(1), (Texts{"N1", "N2", "c", "b", "a", "N3", "z", "y"}));

    // By the index: column 2 ascending ("c" 6, "a" 5, "b" 4 as filled).
    S->SortIndexes.AddIndex(2, true);
    G->QSortGroupIndexed();
    EXPECT_EQ(Column(1), (Texts{"N1", "N2", "b", "a", "c", "N3", "z", "y"}));

    // A contracted group of the deepest level is left as it is; without a column nothing moves.
    G->ContractNode(2);
    S->Direction = sdAscending;
    G->QSortGroup();
    G->ExpandNode(2);
    EXPECT_EQ(Column(1), (Texts{"N1", "N2", "b", "a", "c", "N3", "z", "y"}));
    S->Column = -1;
    G->QSortGroup();
    S->SortIndexes.Clear();
    G->QSortGroupIndexed();
    EXPECT_EQ(Column(1), (Texts{"N1", "N2", "b", "a", "c", "N3", "z", "y"}));

    // A header click on a grid with nodes sorts inside the groups, both ways, and never undoes.
    S->Show = true;
    S->UndoSort = true;
    G->HeaderClickSort(1, TShiftState{});
    EXPECT_EQ(Column(1), (Texts{"N1", "N2", "a", "b", "c", "N3", "z", "y"}));
    G->HeaderClickSort(1, TShiftState{});
    EXPECT_EQ(Column(1), (Texts{"N1", "N2", "c", "b", "a", "N3", "z", "y"}));
    G->HeaderClickSort(1, TShiftState{});
    EXPECT_EQ(Column(1), (Texts{"N1", "N2", "a", "b", "c", "N3", "z", "y"}));
    EXPECT_EQ(S->Column, 1);
}

// A grid of a class of its own, whose sorts exchange their rows a pair at a time through
// SortSwapRows (counted here), where the grid's own class puts a sort's rows in order at once.
class TExchangingGrid : public TDidAririzEvar {
public:
    using TDidAririzEvar::TDidAririzEvar;
    void SortSwapRows(Integer ARow1, Integer ARow2) override
    {
        ++Exchanges;
        TDidAririzEvar::SortSwapRows(ARow1, ARow2);
    }
    Integer Exchanges = 0;
};

// What a person or a program can read of the rows: every shown row's cells, height, marks,
// modified flag, selected cells and place in the first order, the current row, and every row of
// the first order through GetUnSortedCell.
std::string RowState(TDidAririzEvar* G)
{
    std::string S = "rows " + std::to_string(G->RowCount()) + " hidden " +
                    std::to_string(G->NumHiddenRows()) + " row " + std::to_string(G->Row()) + " marks " +
                    std::to_string(G->GetRowSelectCount()) + " cells " +
                    std::to_string(G->GetSelectedCellsCount()) + "\n";
    for (Integer R = 0; R < G->RowCount(); ++R) {
        S += std::to_string(R) + ":";
        for (Integer C = 0; C < G->ColCount(); ++C)
            S += " " + std::string(G->Cells(C, R)) + (G->GetSelectedCells(C, R) ? "*" : "");
        S += " h" + std::to_string(G->RowHeights(R)) + (G->GetRowSelect(R) ? " marked" : "") +
             (G->GetRowModified(R) ? " modified" : "") + " at " + std::to_string(G->SortedRowIndex(R)) + "\n";
    }
    const Integer N = static_cast<Integer>(G->SortXRef().size());
    for (Integer I = 0; I < N; ++I)
        S += " " + std::string(G->GetUnSortedCell(4, I));
    return S;
}

// The rows a sort puts in order at once end where a pass of row exchanges puts them, with
// everything that travels with a row: two grids, one of the grid's own class and one whose sorts
// exchange rows, take the same random session (sorts by every column and by index, back to the
// first order, sorts inside nodes, hidden rows, marks kept by display or by real row, modified
// flags, selected cells, heights, edits undone and redone across sorts, the current row moved or
// not) and must read the same after every step.
TEST(SortRowOrder, RowsPutInOrderAtOnceEndWhereExchangesPutThem)
{
    const char* SeedsEnv = std::getenv("SORT_ORDER_SEEDS");
    const char* StepsEnv = std::getenv("SORT_ORDER_STEPS");
    const int Seeds = SeedsEnv ? std::atoi(SeedsEnv) : 24;
    const int Steps = StepsEnv ? std::atoi(StepsEnv) : 60;
    SetDefaultFormatSettings();
    FormatSettings.DateSeparator = '/';
    FormatSettings.ShortDateFormat = "dd/mm/yyyy";
    Integer Exchanges = 0;
    for (int Seed = 1; Seed <= Seeds; ++Seed) {
        std::mt19937 Rng(static_cast<unsigned>(Seed));
        auto Pick = [&](Integer N) {
            return static_cast<Integer>(Rng() % static_cast<unsigned>(std::max<Integer>(N, 1)));
        };
        TForm* Form = gridtest::NewForm();
        TDidAririzEvar* A = New<TDidAririzEvar>(Form);
        TExchangingGrid* B = New<TExchangingGrid>(Form);
        TDidAririzEvar* Grids[] = {A, B};
        TRudUvudUndoRedo* Undos[2] = {};
        const Integer Data = 2 + Pick(40), Fixed = Pick(2), Footers = Pick(4) == 0 ? 1 : 0;
        const bool Disjunct = Pick(3) != 0, Persistent = Pick(2) == 0, Modified = Pick(2) == 0,
                   Cells = Pick(2) == 0, MoveRow = Pick(2) == 0, Auto = Pick(2) == 0, Full = Pick(3) != 0,
                   Blanks = Pick(3) == 0;
        std::vector<std::string> Texts[5];
        for (Integer R = 0; R < Data + Fixed + Footers; ++R) {
            Texts[0].push_back(std::to_string(Pick(3)));
            Texts[1].push_back(Pick(6) == 0 ? "" : std::string(1, static_cast<char>('a' + Pick(5))));
            Texts[2].push_back(Pick(6) == 0 ? "" : std::to_string(Pick(8)) + (Pick(2) ? ".5" : ""));
            Texts[3].push_back(Pick(6) == 0 ? ""
                                            : "0" + std::to_string(1 + Pick(3)) + "/0" +
                                                  std::to_string(1 + Pick(2)) + "/2020");
            Texts[4].push_back("r" + std::to_string(R));
        }
        for (int K = 0; K < 2; ++K) {
            TDidAririzEvar* G = Grids[K];
            G->SetParent(Form);
            G->SetBounds(0, K * 300, 600, 280);
            G->SetColCount(5);
            G->SetRowCount(Data + Fixed + Footers);
            G->SetFixedRows(Fixed);
            G->SetFixedFooters(Footers);
            for (Integer C = 0; C < 5; ++C)
                for (Integer R = 0; R < G->RowCount(); ++R)
                    G->SetCells(C, R, Texts[C][static_cast<size_t>(R)]);
            G->MouseActions()->SetDisjunctRowSelect(Disjunct);
            G->MouseActions()->RowSelectPersistent = Persistent;
            G->MouseActions()->SetDisjunctCellSelect(Cells);
            G->ShowModified()->Enabled = Modified;
            G->Navigation()->MoveRowOnSort = MoveRow;
            G->SortSettings()->AutoFormat = Auto;
            G->SortSettings()->Full = Full;
            G->SortSettings()->IgnoreBlanks = Blanks;
            Undos[K] = New<TRudUvudUndoRedo>(Form);
            G->SetUndoRedo(Undos[K]);
            G->InitSortXRef();
        }
        uitest::PumpUntilIdle();
        ASSERT_EQ(RowState(A), RowState(B)) << "seed " << Seed;
        for (int Step = 0; Step < Steps; ++Step) {
            const Integer Op = Pick(18);
            const Integer First = A->FixedRows(), Last = A->RowCount() - 1 - A->FixedFooters();
            const Integer Row = First + Pick(Last - First + 1);
            const Integer Col = 1 + Pick(4);
            const bool Flag = Pick(2) == 0;
            const Integer Value = Pick(1000);
            for (int K = 0; K < 2; ++K) {
                TDidAririzEvar* G = Grids[K];
                TSortSettings* S = G->SortSettings();
                switch (Op) {
                case 0:
                case 1:
                case 2:
                case 3:
                    G->Sort(Col, Flag ? sdAscending : sdDescending);
                    break;
                case 4:
                    S->SortIndexes.Clear();
                    S->SortIndexes.AddIndex(Col, Flag);
                    S->SortIndexes.AddIndex(1 + (Col % 4), !Flag);
                    G->QSortIndexed();
                    break;
                case 5:
                    G->QUnSort();
                    break;
                case 6:
                    if (Last - First >= 2)
                        G->HideRow(Row);
                    break;
                case 7:
                    G->UnHideRowsAll();
                    break;
                case 8:
                    G->SetRowSelect(Row, Flag);
                    break;
                case 9:
                    G->SetSelectedCells(Col, Row, Flag);
                    break;
                case 10:
                    G->SetRowModified(Row, Flag);
                    break;
                case 11:
                    G->SetRowHeights(Row, 18 + Value % 3 * 7);
                    break;
                case 12: {
                    const AnsiString Old = G->GetCellEx(Col, Row), New = "e" + std::to_string(Value);
                    G->SetCellEx(Col, Row, New);
                    Undos[K]->RegisterChange(Col, Row, Old, New);
                    break;
                }
                case 13:
                    Undos[K]->Undo();
                    break;
                case 14:
                    Undos[K]->Redo();
                    break;
                case 15:
                    if (Row < G->RowCount())
                        G->SetRow(Row);
                    break;
                case 16:
                    // A node over a few rows: the sorts then order the rows inside it.
                    if (!G->IsNode(Row) && Last - Row >= 2 && G->NumHiddenRows() == 0)
                        G->AddNode(Row, 2 + Value % std::min<Integer>(4, Last - Row));
                    break;
                default:
                    G->InitSortXRef();
                    break;
                }
            }
            ASSERT_EQ(RowState(A), RowState(B)) << "seed " << Seed << " step " << Step << " op " << Op;
        }
        Exchanges += B->Exchanges;
        Form->Free();
    }
    EXPECT_GT(Exchanges, 0) << "the grids were to compare two ways of moving rows";
}

} // namespace
