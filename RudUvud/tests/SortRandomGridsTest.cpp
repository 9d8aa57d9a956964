// Random grids sorted every way a program asks for (by a column or by an index, both directions,
// with and without the following columns breaking ties, with automatic styles or set ones, case
// and blanks ignored or not), their order then checked against the grid's own comparison of two
// rows, column by column: inside each group of rows the sort leaves tied on the columns before a
// column, the rows stand in the order that column's comparison gives them, wherever it gives one
// order (with automatic styles, not where numbers meet texts or dates among those rows, nor
// numbers meet blanks that keep no place of their own: the comparison takes the style of a pair
// from its first text). The texts mix numbers, texts that start with a number, dates, blanks,
// texts sharing their first eight or sixteen bytes and texts differing only in case; a column's
// texts often depend on the column before it, so that the columns breaking ties hold numbers among
// some tied rows and texts among others. SORT_RANDOM_GRIDS sets how many grids (300 by default),
// SORT_RANDOM_FIRST the first grid's seed (1); with SORT_RANDOM_ALL set, a failure lists every row.

#include "RudUvud/tests/GridTestSupport.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class TKind { Blank, Number, Text, Date };

TKind KindOf(const std::string& T)
{
    if (T.empty())
        return TKind::Blank;
    if (T.find('/') != std::string::npos)
        return TKind::Date;
    size_t I = T[0] == '-' ? 1 : 0;
    bool Digits = false, Point = false;
    for (; I < T.size(); ++I) {
        if (T[I] >= '0' && T[I] <= '9')
            Digits = true;
        else if (T[I] == '.' && !Point)
            Point = true;
        else
            return TKind::Text;
    }
    return Digits ? TKind::Number : TKind::Text;
}

// What a column holds: numbers, texts, dates or a mix; Mix draws numbers and texts alike.
enum class TProfile { Numbers, Texts, Dates, Mix };

class TGen {
public:
    explicit TGen(unsigned Seed) : Rng(Seed) {}

    unsigned Below(unsigned N) { return static_cast<unsigned>(Rng() % N); }

    std::string Number()
    {
        switch (Below(4)) {
        case 0:
            return std::to_string(static_cast<int>(Below(21)) - 10);
        case 1:
            return std::to_string(Below(12)) + "." + std::to_string(Below(10));
        case 2:
            return std::to_string(Below(100000));
        default:
            return std::to_string(Below(3)) + std::string(Below(2) ? "" : "0");
        }
    }

    std::string Text()
    {
        static const char* const Stems[] = {
            "abcdefgh", "abcdefghijklmnop", "Abcdefgh", "ABCDEFGHIJKLMNOP", "same", "Same", "x", "q"};
        switch (Below(5)) {
        case 0: // a text that starts with a number
            return Number() + (Below(2) ? "kg" : "abc");
        case 1:
            return std::string(Stems[Below(std::size(Stems))]);
        default: {
            std::string T = Stems[Below(std::size(Stems))];
            for (unsigned K = Below(3); K > 0; --K)
                T += "aBzZ19"[Below(6)];
            return T;
        }
        }
    }

    std::string Date()
    {
        return std::to_string(1 + Below(12)) + "/" + std::to_string(1 + Below(28)) + "/" +
               std::to_string(1990 + Below(40));
    }

    std::string Draw(TProfile P)
    {
        if (Below(10) == 0)
            return {};
        switch (P) {
        case TProfile::Numbers:
            return Number();
        case TProfile::Texts:
            return Text();
        case TProfile::Dates:
            return Date();
        default:
            return Below(2) ? Number() : Text();
        }
    }

    std::mt19937 Rng;
};

// One grid's settings, as the report of a failure gives them.
struct TSetup {
    unsigned Seed = 0;
    bool AutoFormat = true, IgnoreCase = false, IgnoreBlanks = false, BlanksFirst = false, Full = true;
    bool Indexed = false;
    Integer SortCol = 1;
    TSortDirection Dir = sdAscending;
    std::vector<std::pair<Integer, TSortDirection>> Places; // the columns that order, in turn
    std::map<Integer, TSortStyle> Styles;                   // columns given a style by the program

    std::string Describe() const
    {
        std::ostringstream S;
        S << "seed " << Seed << (Indexed ? " index" : " column") << " AutoFormat " << AutoFormat
          << " IgnoreCase " << IgnoreCase << " IgnoreBlanks " << IgnoreBlanks << " BlanksFirst "
          << BlanksFirst << " Full " << Full << " places";
        for (const auto& [C, D] : Places)
            S << " " << C << (D == sdAscending ? "u" : "d");
        for (const auto& [C, St] : Styles)
            S << " style(" << C << ")=" << static_cast<int>(St);
        return S.str();
    }
};

class SortRandomGridsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultFormatSettings();
        Form = gridtest::NewForm();
    }
    void TearDown() override { Form->Free(); }

    // Whether the column's comparison gives rows First..Last one order.
    bool OneOrder(const TSetup& U, Integer Col, Integer First, Integer Last) const
    {
        if (U.Styles.count(Col) || !U.AutoFormat)
            return true;
        bool Blank = false, Number = false, Text = false, Date = false;
        for (Integer R = First; R <= Last; ++R)
            switch (KindOf(G->Cells(Col, R))) {
            case TKind::Blank:
                Blank = true;
                break;
            case TKind::Number:
                Number = true;
                break;
            case TKind::Text:
                Text = true;
                break;
            case TKind::Date:
                Date = true;
                break;
            }
        if (Number + Text + Date > 1)
            return false;
        // An empty text is compared as a text against a number ("" before "-5"), as 0 the other way.
        return !(Number && Blank && !U.IgnoreBlanks);
    }

    // How row A orders against row B at a place, in its direction: at most 0 when A may stand first.
    int Order(const std::pair<Integer, TSortDirection>& P, Integer A, Integer B) const
    {
        const Integer R = G->Compare(P.first, A, B, P.second);
        const int S = R < 0 ? -1 : (R > 0 ? 1 : 0);
        return P.second == sdDescending ? -S : S;
    }

    // Checks rows First..Last, which tie on the places before Place, then each group of them
    // that ties on it too; false once a check fails.
    bool Check(const TSetup& U, size_t Place, Integer First, Integer Last)
    {
        if (Place >= U.Places.size() || Last <= First)
            return true;
        const auto& P = U.Places[Place];
        if (!OneOrder(U, P.first, First, Last)) {
            ++Skipped;
            return true;
        }
        ++Checked[std::min<size_t>(Place, 2)];
        for (Integer R = First; R < Last; ++R)
            if (Order(P, R, R + 1) > 0 || Order(P, R + 1, R) < 0) {
                std::ostringstream S;
                S << U.Describe() << ": column " << P.first << " rows " << R << " \"" << G->Cells(P.first, R)
                  << "\" and " << R + 1 << " \"" << G->Cells(P.first, R + 1) << "\" out of order among rows "
                  << First << ".." << Last << ":";
                const bool All = std::getenv("SORT_RANDOM_ALL") != nullptr;
                for (Integer X = All ? 1 : First; All ? X < G->RowCount() : X <= Last && X < First + 40;
                     ++X) {
                    S << "\n  " << X << ":";
                    for (Integer C = 1; C < G->ColCount(); ++C)
                        S << " \"" << G->Cells(C, X) << "\"";
                }
                ADD_FAILURE() << S.str();
                return false;
            }
        Integer From = First;
        for (Integer R = First; R <= Last; ++R)
            if (R == Last || Order(P, R, R + 1) != 0 || Order(P, R + 1, R) != 0) {
                if (!Check(U, Place + 1, From, R))
                    return false;
                From = R + 1;
            }
        return true;
    }

    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
    size_t Skipped = 0;
    size_t Checked[3] = {}; // groups checked at the first place, the second, and later ones
};

} // namespace

TEST_F(SortRandomGridsTest, TiedRowsStandInTheOrderOfTheirComparison)
{
    const char* Env = std::getenv("SORT_RANDOM_GRIDS");
    const unsigned Grids = Env ? static_cast<unsigned>(std::atoi(Env)) : 300;
    const char* FirstEnv = std::getenv("SORT_RANDOM_FIRST");
    const unsigned FirstSeed = FirstEnv ? static_cast<unsigned>(std::atoi(FirstEnv)) : 1;
    G = gridtest::NewShownGrid(Form, 6, 2);
    G->SetFixedRows(1);
    TSetup U;
    G->OnGetFormat = [&U](TObject*, Integer ACol, TSortStyle& Style, AnsiString&, AnsiString&) {
        if (const auto It = U.Styles.find(ACol); It != U.Styles.end())
            Style = It->second;
    };
    for (unsigned Seed = FirstSeed; Seed < FirstSeed + Grids; ++Seed) {
        TGen Gen(Seed);
        U = TSetup{};
        U.Seed = Seed;
        const Integer Cols = 2 + static_cast<Integer>(Gen.Below(4));
        const Integer Rows = 3 + static_cast<Integer>(Gen.Below(398));
        G->SetColCount(Cols + 1);
        G->SetRowCount(Rows + 1);
        // Each column draws from a few texts (so that rows tie) and, now and then, a fresh one;
        // which few often depends on the column before, through the text it holds.
        std::vector<std::vector<std::string>> Cells(static_cast<size_t>(Cols));
        for (Integer C = 0; C < Cols; ++C) {
            const auto Profile = static_cast<TProfile>(Gen.Below(4));
            const bool Follows = C > 0 && Gen.Below(3) != 0;
            std::map<std::string, std::vector<std::string>> Pools;
            const unsigned PoolSize = 1 + Gen.Below(Rows > 100 ? 12 : 5);
            for (Integer R = 0; R < Rows; ++R) {
                const std::string Before =
                    Follows ? Cells[static_cast<size_t>(C - 1)][static_cast<size_t>(R)] : "";
                std::vector<std::string>& Pool = Pools[Before];
                if (Pool.empty()) {
                    // A column that follows the one before holds numbers for some of its texts,
                    // texts or dates for others.
                    const TProfile P = Follows ? static_cast<TProfile>(Gen.Below(4)) : Profile;
                    for (unsigned K = 0; K < PoolSize; ++K)
                        Pool.push_back(Gen.Draw(P));
                }
                Cells[static_cast<size_t>(C)].push_back(Gen.Below(8) == 0 ? Gen.Draw(Profile)
                                                                          : Pool[Gen.Below(PoolSize)]);
            }
            for (Integer R = 0; R < Rows; ++R)
                G->SetCells(C + 1, R + 1, Cells[static_cast<size_t>(C)][static_cast<size_t>(R)]);
        }
        U.AutoFormat = Gen.Below(4) != 0;
        U.IgnoreCase = Gen.Below(2) != 0;
        U.IgnoreBlanks = Gen.Below(3) == 0;
        U.BlanksFirst = Gen.Below(2) != 0;
        U.Full = Gen.Below(5) != 0;
        U.Indexed = Gen.Below(3) == 0;
        if (Gen.Below(3) == 0) {
            const TSortStyle Given[] = {ssNumeric, ssFinancial, ssAlphaNoCase, ssAlphabetic, ssDate};
            U.Styles[1 + static_cast<Integer>(Gen.Below(static_cast<unsigned>(Cols)))] =
                Given[Gen.Below(std::size(Given))];
        }
        TSortSettings* S = G->SortSettings();
        S->AutoFormat = U.AutoFormat;
        S->IgnoreCase = U.IgnoreCase;
        S->IgnoreBlanks = U.IgnoreBlanks;
        S->BlankPos = U.BlanksFirst ? blFirst : blLast;
        S->Full = U.Full;
        S->SortIndexes.Clear();
        if (U.Indexed) {
            std::vector<Integer> Columns;
            for (Integer C = 1; C <= Cols; ++C)
                Columns.push_back(C);
            std::shuffle(Columns.begin(), Columns.end(), Gen.Rng);
            Columns.resize(1 + Gen.Below(static_cast<unsigned>(Cols)));
            for (Integer C : Columns) {
                const bool Up = Gen.Below(2) != 0;
                S->SortIndexes.AddIndex(C, Up);
                if (U.Full || U.Places.empty())
                    U.Places.emplace_back(C, Up ? sdAscending : sdDescending);
            }
        } else {
            U.SortCol = 1 + static_cast<Integer>(Gen.Below(static_cast<unsigned>(Cols - 1)));
            U.Dir = Gen.Below(2) ? sdAscending : sdDescending;
            for (Integer C = U.SortCol; C <= Cols && (U.Full || C == U.SortCol); ++C)
                U.Places.emplace_back(C, U.Dir);
        }
        G->InitSortXRef();
        if (U.Indexed)
            G->QSortIndexed();
        else
            G->Sort(U.SortCol, U.Dir);
        if (!Check(U, 0, 1, Rows))
            break;
        G->QUnSort();
    }
    // The grids reach the columns that break ties, past the first that does too.
    if (!HasFailure()) {
        EXPECT_GE(Checked[1], Grids / 2);
        EXPECT_GE(Checked[2], Grids / 2);
    }
    G->Free();
}
