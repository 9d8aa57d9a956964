// Every writer of the grid read back by its own reader into a grid laid out like the one that
// wrote it: each text must come back to the cell it was written from, and no cell may receive a
// text that belonged to another cell, whatever the fixed columns and rows (left, right, footer),
// hidden columns and rows, and the options that write the fixed and hidden cells.

#include "RudUvud/tests/ExchangeTestGrid.h"

#include "platform/rtl/Guards.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using exchangetest::Text;

struct TLayout {
    Integer FixedCols, RightCols, FixedRows, Footers;
    std::vector<Integer> HiddenCols; // real columns
    std::vector<Integer> HiddenRows;
};

std::string Describe(const TLayout& L)
{
    std::string S = "left " + std::to_string(L.FixedCols) + " right " + std::to_string(L.RightCols) +
                    " top " + std::to_string(L.FixedRows) + " footer " + std::to_string(L.Footers) +
                    " hidden cols";
    for (Integer C : L.HiddenCols)
        S += " " + std::to_string(C);
    S += " hidden rows";
    for (Integer R : L.HiddenRows)
        S += " " + std::to_string(R);
    return S;
}

class RoundTripConservation : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
};

using TFormat = exchangetest::TSaveLoadFormat;
const std::vector<TFormat> Formats = exchangetest::SaveLoadFormats();

// The fixed columns and rows of a grid of a round trip, what its files hold, and its texts: the
// writer's Text(C, R) in every real cell, the reader's "keep".
// With Sparse (a seed), some of the writer's cells are empty and some hold two quote characters.
void LayOut(TDidAririzEvar* X, bool Writer, Integer FixedCols, Integer RightCols, Integer FixedRows,
            Integer Footers, bool IncFixed, bool IncHidden, unsigned Sparse = 0)
{
    X->SetFixedCols(FixedCols);
    X->SetFixedRows(FixedRows);
    X->SetFixedRightCols(RightCols);
    X->SetFixedFooters(Footers);
    X->SetIncludeFixedCells(IncFixed);
    X->SetIncludeHiddenColumns(IncHidden);
    for (Integer C = 0; C < X->ColCount(); ++C)
        for (Integer R = 0; R < X->RowCount(); ++R)
            X->SetCells(C, R, Writer ? Text(C, R) : "keep");
    // Two rows of each column keep their texts: a column empty in every record leaves no trace of
    // the name the program gave it, which no reader could place.
    if (Writer && Sparse)
        for (Integer C = 0; C < X->ColCount(); ++C)
            for (Integer R = 0; R < X->RowCount(); ++R)
                if ((unsigned(R) + 6 - (unsigned(C) + Sparse) % 6) % 3 != 0)
                    switch ((unsigned(C) * 5 + unsigned(R) * 7 + unsigned(C * R) + Sparse) % 5) {
                    case 0:
                        X->SetCells(C, R, "");
                        break;
                    case 1:
                        if ((C + R) % 2 == 0)
                            X->SetCells(C, R, "\"\"");
                        break;
                    default:
                        break;
                    }
}

// One round trip of a layout: a cell of the reading grid holds either its own former text or the
// text the writing grid had in the same cell, and the grid keeps its size. Returns what went wrong.
std::string RoundTrip(TForm* Form, const TFormat& F, const TLayout& L, bool IncFixed, bool IncHidden,
                      unsigned Sparse = 0)
{
    const Integer Cols = 7, Rows = 6;
    const std::string Case = std::string(F.Name) + ", " + Describe(L) +
                             (IncFixed ? ", fixed cells written" : "") +
                             (IncHidden ? ", hidden columns written" : "");
    TDidAririzEvar* A = gridtest::NewShownGrid(Form, Cols, Rows);
    TDidAririzEvar* B = gridtest::NewShownGrid(Form, Cols, Rows);
    TScopeExit Free([&] {
        A->Free();
        B->Free();
    });
    for (TDidAririzEvar* X : {A, B}) {
        LayOut(X, X == A, L.FixedCols, L.RightCols, L.FixedRows, L.Footers, IncFixed, IncHidden, Sparse);
        for (Integer R : L.HiddenRows)
            X->HideRow(R);
        for (Integer C : L.HiddenCols)
            X->HideColumn(C);
    }
    const Integer ColsBefore = B->ColCount(), RowsBefore = B->RowCount();
    // A writer with no cell to write (every column it writes is hidden) brings nothing back.
    const bool Writes =
        A->GetSaveColCount() + (IncHidden && F.WritesHidden ? A->NumHiddenColumns() : 0) > 0 &&
        A->GetSaveRowCount() > 0;
    std::vector<std::vector<std::string>> Written(Cols), Kept(Cols);
    for (Integer C = 0; C < Cols; ++C)
        for (Integer R = 0; R < Rows; ++R) {
            Written[C].push_back(A->Cells(C, R));
            Kept[C].push_back(B->Cells(C, R));
        }
    std::string Found;
    try {
        F.Run(A, B);
    } catch (const std::exception& E) {
        // A file with no cell in it may be refused, as long as the reading grid keeps everything.
        if (Writes)
            Found += " threw " + std::string(E.what()) + ";";
    }
    std::string Wrong;
    Integer Came = 0;
    for (Integer C = 0; C < Cols; ++C)
        for (Integer R = 0; R < Rows; ++R) {
            const std::string Got = B->Cells(C, R);
            if (Got == Written[C][R] && Got != Kept[C][R])
                ++Came;
            else if (Got != Kept[C][R] && Got != Written[C][R])
                Wrong += " (" + std::to_string(C) + "," + std::to_string(R) + ")=" + Got;
        }
    if (!Wrong.empty())
        Found += " real cells holding a text that is not theirs:" + Wrong + ";";
    if (Writes && Came == 0)
        Found += " nothing came back;";
    if (B->ColCount() != ColsBefore || B->RowCount() != RowsBefore)
        Found += " the grid is " + std::to_string(B->ColCount()) + " x " + std::to_string(B->RowCount()) +
                 ", was " + std::to_string(ColsBefore) + " x " + std::to_string(RowsBefore) + ";";
    return Found.empty() ? Found : Case + ":" + Found;
}

// The conservation oracle over a table of layouts.
TEST_F(RoundTripConservation, EveryTextComesBackToItsOwnCellAndNoOther)
{
    const std::vector<TLayout> Layouts = {
        {1, 1, 1, 1, {}, {}},     {1, 1, 1, 1, {1}, {}},     {1, 1, 1, 1, {5}, {}},
        {1, 1, 1, 1, {2, 4}, {}}, {0, 1, 0, 1, {0}, {}},     {0, 2, 1, 0, {4}, {}},
        {2, 0, 0, 2, {3}, {}},    {1, 1, 1, 1, {}, {2}},     {1, 1, 1, 1, {1, 5}, {1, 4}},
        {1, 0, 1, 0, {6}, {}},    {0, 0, 0, 0, {0, 6}, {0}}, {1, 1, 1, 1, {6}, {}},
    };
    for (const TFormat& F : Formats)
        for (const TLayout& L : Layouts)
            for (const bool IncFixed : {true, false})
                for (const bool IncHidden : {true, false})
                    EXPECT_EQ(RoundTrip(Form, F, L, IncFixed, IncHidden), "");
}

// A layout drawn from a seed: fixed columns on either side, fixed rows and footers, and hidden
// columns of one of these kinds in turn: every normal column, every column left of the fixed ones
// on the right, every column right of the fixed ones on the left, all but one column, any set.
// Some layouts hide rows too.
TLayout GenerateLayout(unsigned Seed)
{
    const Integer Cols = 7;
    std::mt19937 Rng(Seed);
    auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
    TLayout L{Pick(3), Pick(3), Pick(2), Pick(2), {}, {}};
    std::vector<bool> Hide(Cols, false);
    const Integer FirstRight = Cols - L.RightCols;
    switch (Seed % 5) {
    case 0:
        for (Integer C = L.FixedCols; C < FirstRight; ++C)
            Hide[C] = true;
        break;
    case 1:
        for (Integer C = 0; C < FirstRight; ++C)
            Hide[C] = true;
        break;
    case 2:
        for (Integer C = L.FixedCols; C < Cols; ++C)
            Hide[C] = true;
        break;
    case 3: {
        const Integer Keep = Pick(Cols);
        for (Integer C = 0; C < Cols; ++C)
            Hide[C] = C != Keep;
        break;
    }
    default:
        for (Integer C = 0; C < Cols; ++C)
            Hide[C] = Pick(5) < 2;
        break;
    }
    // Hidden from the right, so that every index is still the column's real one when it is hidden.
    for (Integer C = Cols - 1; C >= 0; --C)
        if (Hide[C])
            L.HiddenCols.push_back(C);
    if (Pick(3) == 0)
        for (Integer R = 5; R >= 0; --R)
            if (Pick(4) == 0)
                L.HiddenRows.push_back(R);
    return L;
}

unsigned EnvNumber(const char* Name, unsigned Default)
{
    const char* V = std::getenv(Name);
    return V && *V ? static_cast<unsigned>(std::strtoul(V, nullptr, 10)) : Default;
}

// The same oracle over generated layouts, every format and every choice of what is written.
// GRID_ROUNDTRIP_LAYOUTS sets the number of layouts (default 16), GRID_ROUNDTRIP_SEED the first seed.
TEST_F(RoundTripConservation, GeneratedLayoutsKeepEveryText)
{
    const unsigned Count = EnvNumber("GRID_ROUNDTRIP_LAYOUTS", 16),
                   First = EnvNumber("GRID_ROUNDTRIP_SEED", 1);
    unsigned Failed = 0;
    for (unsigned Seed = First; Seed < First + Count && Failed < 5; ++Seed) {
        const TLayout L = GenerateLayout(Seed);
        for (const TFormat& F : Formats)
            for (const bool IncFixed : {true, false})
                for (const bool IncHidden : {true, false}) {
                    const std::string Found = RoundTrip(Form, F, L, IncFixed, IncHidden);
                    if (!Found.empty()) {
                        ADD_FAILURE() << "seed " << Seed << ", " << Found;
                        ++Failed;
                    }
                }
    }
}

// The XML writer as a program calls it by default (empty cells left out), with field names of the
// program's own and without, and with empty cells written as quotes: over the generated layouts,
// with writers whose cells are partly empty and partly two quote characters, so that records
// leave fields out and texts look like the quotes of an empty cell. Sizes as above.
TEST_F(RoundTripConservation, XmlWithCellsLeftOutKeepsEveryText)
{
    static const std::string File = exchangetest::TempPath("save_load_sparse", ".xml");
    static TStringList Names;
    if (Names.Count() == 0)
        for (const char* N : {"Name", "Prize", "Note", "When"}) // fewer than the columns
            Names.Add(N);
    const std::vector<TFormat> Writers = {
        {"XML, empty cells left out",
         [](TDidAririzEvar* A, TDidAririzEvar* B) {
             A->SaveToXML(File, "LIST", "REC", nullptr);
             B->LoadFromXML(File);
         }},
        {"XML with names, empty cells left out",
         [](TDidAririzEvar* A, TDidAririzEvar* B) {
             A->SaveToXML(File, "LIST", "REC", &Names);
             B->LoadFromXML(File);
         }},
        {"XML, empty cells as quotes",
         [](TDidAririzEvar* A, TDidAririzEvar* B) {
             A->SaveToXML(File, "LIST", "REC", &Names, true);
             B->LoadFromXML(File);
         }},
    };
    const unsigned Count = EnvNumber("GRID_ROUNDTRIP_LAYOUTS", 16),
                   First = EnvNumber("GRID_ROUNDTRIP_SEED", 1);
    unsigned Failed = 0;
    for (unsigned Seed = First; Seed < First + Count && Failed < 5; ++Seed) {
        const TLayout L = GenerateLayout(Seed);
        for (const TFormat& F : Writers)
            for (const bool IncFixed : {true, false})
                for (const bool IncHidden : {true, false}) {
                    const std::string Found = RoundTrip(Form, F, L, IncFixed, IncHidden, Seed);
                    if (!Found.empty()) {
                        ADD_FAILURE() << "seed " << Seed << ", " << Found;
                        ++Failed;
                    }
                }
    }
}

// The stricter form of the oracle: every shown cell a writer writes must come back, to the cell it
// was written from; a few texts lost among many that came back is a loss too. Hidden columns are
// hidden in any order, not only from the right.
std::string StrictRoundTrip(TForm* Form, const TFormat& F, Integer FixedCols, Integer RightCols,
                            Integer FixedRows, Integer Footers, const std::vector<Integer>& HideOrder,
                            bool IncFixed, bool IncHidden)
{
    const Integer Cols = 7, Rows = 6;
    std::string Case = std::string(F.Name) + ", left " + std::to_string(FixedCols) + " right " +
                       std::to_string(RightCols) + " top " + std::to_string(FixedRows) + " footer " +
                       std::to_string(Footers) + " hide order";
    for (Integer C : HideOrder)
        Case += " " + std::to_string(C);
    Case +=
        std::string(IncFixed ? ", fixed cells written" : "") + (IncHidden ? ", hidden columns written" : "");
    TDidAririzEvar* A = gridtest::NewShownGrid(Form, Cols, Rows);
    TDidAririzEvar* B = gridtest::NewShownGrid(Form, Cols, Rows);
    TScopeExit Free([&] {
        A->Free();
        B->Free();
    });
    for (TDidAririzEvar* X : {A, B}) {
        LayOut(X, X == A, FixedCols, RightCols, FixedRows, Footers, IncFixed, IncHidden);
        for (Integer C : HideOrder) // display indices at the time of hiding
            X->HideColumn(C);
    }
    // The shown cells the writer writes, by real column.
    std::vector<std::pair<Integer, Integer>> Expected;
    for (Integer D = A->GetSaveStartCol(); D <= A->GetSaveEndCol(); ++D)
        for (Integer R = A->GetSaveStartRow(); R <= A->GetSaveEndRow(); ++R)
            Expected.push_back({A->RealColIndex(D), R});
    std::string Found;
    try {
        F.Run(A, B);
    } catch (const std::exception& E) {
        if (!Expected.empty())
            Found += " threw " + std::string(E.what()) + ";";
    }
    for (const auto& [C, R] : Expected)
        if (B->Cells(C, R) != Text(C, R))
            Found += " (" + std::to_string(C) + "," + std::to_string(R) + ")=" + std::string(B->Cells(C, R));
    return Found.empty() ? Found : Case + ":" + Found;
}

TEST_F(RoundTripConservation, EveryShownCellWrittenComesBackWhateverTheHidingOrder)
{
    struct TCase {
        Integer FixedCols, RightCols, FixedRows, Footers;
        std::vector<Integer> HideOrder;
    };
    const std::vector<TCase> Cases = {
        {1, 1, 1, 1, {1}},    {1, 1, 1, 1, {1, 1}}, {1, 1, 1, 1, {2, 1}}, {0, 1, 0, 1, {0, 0}},
        {1, 0, 1, 0, {3, 1}}, {2, 2, 1, 1, {2}},    {1, 1, 1, 1, {0}},    {1, 1, 1, 1, {5}},
    };
    unsigned Failed = 0;
    for (const TFormat& F : Formats)
        for (const TCase& K : Cases)
            for (const bool IncFixed : {true, false})
                for (const bool IncHidden : {true, false}) {
                    const std::string Found = StrictRoundTrip(Form, F, K.FixedCols, K.RightCols, K.FixedRows,
                                                              K.Footers, K.HideOrder, IncFixed, IncHidden);
                    if (!Found.empty() && Failed++ < 20)
                        ADD_FAILURE() << Found;
                }
}

// A file of real fields read into a grid whose normal columns are all hidden: the fields have no
// shown normal column to go to. They may add columns or be refused, but never land in the fixed
// columns on either side, which a file without fixed cells leaves alone: those keep their texts.
TEST_F(RoundTripConservation, FieldsReadIntoAGridWithEveryNormalColumnHiddenLeaveTheFixedColumns)
{
    static const std::string File = exchangetest::TempPath("all_hidden", ".dat");
    const struct {
        const char* Name;
        std::string Content;
        std::function<void(TDidAririzEvar*)> Load;
    } Loaders[] = {
        {"CSV", "x,y\nz,w\n", [](TDidAririzEvar* G) { G->LoadFromCSV(File); }},
        {"XML", "<LIST><REC><A>x</A><B>y</B></REC><REC><A>z</A><B>w</B></REC></LIST>",
         [](TDidAririzEvar* G) { G->LoadFromXML(File); }},
        {"fixed width", "x y \nz w \n",
         [](TDidAririzEvar* G) {
             std::vector<Integer> P{1, 3, 5};
             G->LoadFromFixed(File, P);
         }},
    };
    for (const auto& L : Loaders) {
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 4, 4);
        TScopeExit Free([&] { G->Free(); });
        G->SetFixedCols(1);
        G->SetFixedRightCols(1);
        G->SetFixedRows(1);
        G->SetIncludeFixedCells(false);
        G->SetIncludeHiddenColumns(false);
        for (Integer C = 0; C < 4; ++C)
            for (Integer R = 0; R < 4; ++R)
                G->SetCells(C, R, Text(C, R));
        G->HideColumn(2);
        G->HideColumn(1);
        {
            FILE* F = std::fopen(File.c_str(), "wb");
            ASSERT_NE(F, nullptr);
            std::fwrite(L.Content.data(), 1, L.Content.size(), F);
            std::fclose(F);
        }
        try {
            L.Load(G);
        } catch (const std::exception&) {
        }
        // The fixed columns keep their texts, the one on the right wherever it now is.
        std::string Wrong;
        for (Integer R = 0; R < G->RowCount(); ++R) {
            if (G->Cells(0, R) != Text(0, R))
                Wrong += " left row " + std::to_string(R) + "=" + std::string(G->Cells(0, R));
            const Integer Right = G->TotalColCount() - 1;
            if (G->Cells(Right, R) != Text(3, R))
                Wrong += " right row " + std::to_string(R) + "=" + std::string(G->Cells(Right, R));
        }
        std::string Grid;
        for (Integer R = 0; R < G->RowCount(); ++R) {
            Grid += "\n";
            for (Integer C = 0; C < G->TotalColCount(); ++C)
                Grid += " " + std::string(G->Cells(C, R)) + (G->IsHiddenColumn(C) ? "(h)" : "");
        }
        EXPECT_EQ(Wrong, "") << L.Name << ": the fixed columns lost texts; the grid:" << Grid;
    }
}

} // namespace

namespace {

// A file written by one grid read into a grid laid out otherwise: the reader's fixed columns on
// the right, its hidden columns often every normal one. Each field the writer wrote lands in the
// reader's K-th column of the range, and the reader's fixed columns (when the file leaves them
// out) and hidden columns (when it leaves those out) keep every text, wherever they now stand.
struct TSide {
    Integer Cols, FixedCols, RightCols;
    std::vector<Integer> HiddenCols; // real columns, from the right
};

std::string DescribeSide(const TSide& S)
{
    std::string D = std::to_string(S.Cols) + " cols, left " + std::to_string(S.FixedCols) + " right " +
                    std::to_string(S.RightCols) + " hidden";
    for (Integer C : S.HiddenCols)
        D += " " + std::to_string(C);
    return D;
}

TSide GenerateSide(std::mt19937& Rng, bool Reader)
{
    auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
    TSide S{4 + Pick(3), Pick(3), Reader ? 1 + Pick(2) : Pick(3), {}};
    const Integer First = S.FixedCols, End = S.Cols - S.RightCols;
    // A reader mostly hides every normal column; a writer keeps one shown at least.
    const bool All = Reader && Pick(3) != 0;
    const Integer Keep = First < End ? First + Pick(End - First) : -1;
    for (Integer C = End - 1; C >= First; --C)
        if (All || (C != Keep && Pick(3) == 0))
            S.HiddenCols.push_back(C);
    return S;
}

std::string ReadIntoOtherLayout(TForm* Form, const TFormat& F, const TSide& WS, const TSide& RS,
                                bool IncFixed, bool IncHidden)
{
    const Integer Rows = 4, FixedRows = 1;
    const std::string Case = std::string(F.Name) + ", writer " + DescribeSide(WS) + ", reader " +
                             DescribeSide(RS) + (IncFixed ? ", fixed cells written" : "") +
                             (IncHidden ? ", hidden columns written" : "");
    TDidAririzEvar* A = gridtest::NewShownGrid(Form, WS.Cols, Rows);
    TDidAririzEvar* B = gridtest::NewShownGrid(Form, RS.Cols, Rows);
    TScopeExit Free([&] {
        A->Free();
        B->Free();
    });
    for (const auto& [X, S] : {std::pair{A, &WS}, std::pair{B, &RS}}) {
        X->SetFixedCols(S->FixedCols);
        X->SetFixedRightCols(S->RightCols);
        X->SetFixedRows(FixedRows);
        X->SetIncludeFixedCells(IncFixed);
        X->SetIncludeHiddenColumns(IncHidden);
        for (Integer C = 0; C < S->Cols; ++C)
            for (Integer R = 0; R < Rows; ++R)
                X->SetCells(C, R, (X == A ? "a" : "b") + Text(C, R));
        for (Integer C : S->HiddenCols)
            X->HideColumn(C);
    }
    // A whole grid's cell stream carries the writer's real columns into the reader's of the same
    // index; the other formats carry what they write into the reader's range.
    const bool Whole = F.WholeRealColumns;
    const bool Real = Whole || (IncHidden && F.WritesHidden);
    // The writer's fields of each row, in the order it writes them, and the reader's first column
    // they go to.
    std::vector<Integer> Fields;
    const Integer H = Real && !Whole ? A->NumHiddenColumns() : 0;
    const Integer Last = Whole ? A->TotalColCount() - 1 : A->GetSaveEndCol() + H;
    for (Integer K = A->GetSaveStartCol(); K <= Last; ++K)
        Fields.push_back(Real ? K : A->RealColIndex(K));
    const Integer FC = Whole ? A->GetSaveStartCol() : B->GetSaveStartCol();
    // What the reader must keep: the texts of its fixed columns on either side and its hidden
    // columns, by row, in display (fixed) or real (hidden) order.
    auto Column = [&](Integer RC) {
        std::string S;
        for (Integer R = 0; R < Rows; ++R)
            S += std::string(B->Cells(RC, R)) + "|";
        return S;
    };
    // A file narrower than the reader sizes it down: the columns past the file's are gone, hidden
    // ones among them.
    const Integer ShownBefore = B->ColCount();
    std::vector<Integer> HiddenBefore;
    for (Integer RC = 0; RC < B->TotalColCount(); ++RC)
        if (B->IsHiddenColumn(RC))
            HiddenBefore.push_back(RC);
    auto Kept = [&](bool WithHidden) {
        std::vector<std::string> K;
        if (Whole) {
            // The real columns before the stream's first one; the rest is the stream's.
            for (Integer RC = 0; RC < FC && RC < B->TotalColCount(); ++RC)
                K.push_back(Column(RC));
            return K;
        }
        if (!IncFixed) {
            for (Integer D = 0; D < B->FixedCols(); ++D)
                K.push_back(Column(B->RealColIndex(D)));
            for (Integer D = B->ColCount() - B->FixedRightCols(); D < B->ColCount(); ++D)
                K.push_back(Column(B->RealColIndex(D)));
        }
        if (!IncHidden && WithHidden)
            for (Integer RC = 0; RC < B->TotalColCount(); ++RC)
                if (B->IsHiddenColumn(RC))
                    K.push_back(Column(RC));
        return K;
    };
    const std::vector<std::string> Before = Kept(true), FixedBefore = Kept(false);
    std::string Found;
    try {
        F.Run(A, B);
    } catch (const std::exception& E) {
        // A file without a field may be refused, the reader left as it was.
        if (!Fields.empty())
            Found += " threw " + std::string(E.what()) + ";";
    }
    const bool Shrinks = B->ColCount() < ShownBefore;
    if (B->RowCount() != Rows)
        Found += " the reader has " + std::to_string(B->RowCount()) + " rows;";
    else if (Shrinks ? Kept(false) != FixedBefore : Kept(true) != Before)
        Found += " the reader's fixed or hidden columns lost texts;";
    // Hidden again after the read, all but a last shown column, which the grid keeps.
    if (Whole && B->ColCount() > 1)
        for (const Integer RC : HiddenBefore)
            if (RC < B->TotalColCount() && !B->IsHiddenColumn(RC))
                Found += " the reader's hidden column " + std::to_string(RC) + " is shown;";
    for (std::size_t K = 0; K < Fields.size() && B->RowCount() == Rows; ++K) {
        const Integer At = FC + static_cast<Integer>(K);
        const Integer RC = Real ? At : B->RealColIndex(At);
        for (Integer R = IncFixed ? 0 : FixedRows; R < Rows; ++R)
            if (RC >= B->TotalColCount() || B->Cells(RC, R) != "a" + Text(Fields[K], R)) {
                Found += " field " + std::to_string(K) + " row " + std::to_string(R) + " is " +
                         (RC < B->TotalColCount() ? std::string(B->Cells(RC, R)) : "missing") + ";";
                break;
            }
    }
    if (!Found.empty()) {
        Found += " the reader:";
        for (Integer R = 0; R < B->RowCount(); ++R) {
            Found += "\n";
            for (Integer C = 0; C < B->TotalColCount(); ++C)
                Found += " " + std::string(B->Cells(C, R)) + (B->IsHiddenColumn(C) ? "(h)" : "");
        }
    }
    return Found.empty() ? Found : Case + ":" + Found;
}

// GRID_CROSSLOAD_LAYOUTS sets the number of writer and reader pairs (default 8), GRID_ROUNDTRIP_SEED
// the first seed.
TEST_F(RoundTripConservation, FieldsReadIntoAnotherLayoutLandInItsRangeAndLeaveItsFixedAndHiddenColumns)
{
    const unsigned Count = EnvNumber("GRID_CROSSLOAD_LAYOUTS", 8),
                   First = EnvNumber("GRID_ROUNDTRIP_SEED", 1);
    unsigned Failed = 0;
    for (unsigned Seed = First; Seed < First + Count && Failed < 8; ++Seed) {
        std::mt19937 Rng(Seed);
        const TSide WS = GenerateSide(Rng, false), RS = GenerateSide(Rng, true);
        for (const TFormat& F : Formats) {
            // The native formats keep the writer's own cell coordinates: they are read back into
            // grids laid out like the writer only.
            if (std::string(F.Name).rfind("native", 0) == 0)
                continue;
            for (const bool IncFixed : {true, false})
                for (const bool IncHidden : {true, false}) {
                    const std::string Found = ReadIntoOtherLayout(Form, F, WS, RS, IncFixed, IncHidden);
                    if (!Found.empty() && Failed++ < 8)
                        ADD_FAILURE() << "seed " << Seed << ", " << Found;
                }
        }
    }
}

} // namespace
