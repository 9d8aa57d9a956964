// The per-row tables follow their rows through every structural edit: modified flags and
// disjunct marks through hiding and showing rows above them, and the rows themselves (texts,
// heights, hidden entries) through single hides and shows in a grid larger than one step of the
// one-by-one path.

#include "RudUvud/tests/GridTestSupport.h"

#include "RudUvud/core/UndoRedo.h"
#include "platform/forms/Clipbrd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

class RowTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 3, 12);
        for (Integer R = 0; R < 12; ++R)
            G->SetCells(0, R, "r" + std::to_string(R));
        G->MouseActions()->SetDisjunctRowSelect(true);
    }
    void TearDown() override { Form->Free(); }
    // The names of the display rows whose flag Get gives.
    template <class F> std::vector<std::string> Flagged(F Get)
    {
        std::vector<std::string> V;
        for (Integer R = 0; R < G->RowCount(); ++R)
            if (Get(R))
                V.push_back(G->Cells(0, R));
        return V;
    }
    std::vector<std::string> Modified()
    {
        return Flagged([&](Integer R) { return G->GetRowModified(R); });
    }
    std::vector<std::string> Marked()
    {
        return Flagged([&](Integer R) { return G->GetRowSelect(R); });
    }
    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

// A flag set on rows 6 and 9 stays on those rows whichever way the rows above are hidden, and
// a hidden flagged row brings its flag back when shown.
TEST_F(RowTablesTest, ModifiedFlagsAndMarksStayWithTheirRowsOverHiding)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Hide, Show;
    } Cases[] = {
        {"one row", [](TDidAririzEvar* X) { X->HideRow(2); }, [](TDidAririzEvar* X) { X->UnHideRow(2); }},
        {"a range with a flagged row", [](TDidAririzEvar* X) { X->HideRows(3, 6); },
         [](TDidAririzEvar* X) { X->UnHideRows(3, 6); }},
        {"a list",
         [](TDidAririzEvar* X) {
             X->HideRowList({1, 4, 6, 8});
         },
         [](TDidAririzEvar* X) { X->RemoveLastHideLevel(); }},
        {"all shown at once",
         [](TDidAririzEvar* X) {
             X->HideRows(1, 2);
             X->HideRow(9);
         },
         [](TDidAririzEvar* X) { X->UnHideRowsAll(); }},
    };
    for (const Case& K : Cases) {
        SetUp();
        G->SetRowModified(6, true);
        G->SetRowModified(9, true);
        G->SetRowSelect(6, true);
        G->SetRowSelect(9, true);
        K.Hide(G);
        // Only the flagged rows still shown carry flags; none moved onto another row.
        std::vector<std::string> Expect;
        for (const char* N : {"r6", "r9"})
            for (Integer R = 0; R < G->RowCount(); ++R)
                if (G->Cells(0, R) == N)
                    Expect.push_back(N);
        EXPECT_EQ(Modified(), Expect) << K.Name;
        EXPECT_EQ(Marked(), Expect) << K.Name;
        K.Show(G);
        EXPECT_EQ(G->RowCount(), 12) << K.Name;
        EXPECT_EQ(Modified(), (std::vector<std::string>{"r6", "r9"})) << K.Name;
        EXPECT_EQ(Marked(), (std::vector<std::string>{"r6", "r9"})) << K.Name;
        EXPECT_EQ(G->GetRowSelectCount(), 2) << K.Name;
        TearDown();
    }
    SetUp();
}

// A row or column hidden past the place where a smaller count cuts the grid stays in the grid,
// hidden, with its texts; shown again it keeps them, and undo of a paste into a cut row or column
// does not write over it (the cut one's key is not its key).
TEST_F(RowTablesTest, HiddenPastASmallerCountStaysAndUndoLeavesItAlone)
{
    struct Case {
        const char* Name;
        bool Columns;
    } Cases[] = {{"rows", false}, {"columns", true}};
    for (const Case& K : Cases) {
        SetUp();
        SCOPED_TRACE(K.Name);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        G->SetColCount(6);
        for (Integer C = 1; C < 6; ++C)
            for (Integer R = 1; R < 12; ++R)
                G->SetCells(C, R, "c" + std::to_string(C) + "r" + std::to_string(R));
        // A paste into row 8 (column 4), which the smaller count cuts; row 10 (column 5) hidden.
        Clipboard()->SetAsText("v5");
        const TPoint At = K.Columns ? TPoint{4, 2} : TPoint{2, 8};
        G->SetSelection(TGridRect{At.X, At.Y, At.X, At.Y});
        G->PasteSelectionFromClipboard();
        ASSERT_EQ(G->Cells(At.X, At.Y), "v5");
        if (K.Columns) {
            G->HideColumn(5);
            G->SetColCount(4); // columns 4 and the hidden 5 are past it
            EXPECT_EQ(G->NumHiddenColumns(), 1);
            EXPECT_EQ(G->TotalColCount(), 5);
            G->UnHideColumnsAll();
            ASSERT_EQ(G->ColCount(), 5);
            EXPECT_EQ(G->Cells(4, 2), "c5r2") << "the hidden column comes back after the kept ones";
        } else {
            G->HideRow(10);
            G->SetRowCount(8); // rows 8, 9 and 11 cut; the hidden 10 stays
            EXPECT_EQ(G->NumHiddenRows(), 1);
            EXPECT_EQ(G->TotalRowCount(), 9);
            G->UnHideRowsAll();
            ASSERT_EQ(G->RowCount(), 9);
            EXPECT_EQ(G->Cells(0, 8), "r10") << "the hidden row comes back after the kept ones";
            EXPECT_EQ(G->Cells(2, 8), "c2r10");
        }
        U->Undo();
        if (K.Columns)
            EXPECT_EQ(G->Cells(4, 2), "c5r2") << "undo wrote over the column that was hidden";
        else
            EXPECT_EQ(G->Cells(2, 8), "c2r10") << "undo wrote over the row that was hidden";
        TearDown();
    }
    SetUp();
}

// Marks kept by real row (persistent over hiding) stay by real index and do not move.
TEST_F(RowTablesTest, PersistentMarksKeepTheirRealRows)
{
    G->MouseActions()->RowSelectPersistent = true;
    G->SetRowSelect(7, true); // real row 7
    G->HideRows(2, 3);
    EXPECT_TRUE(G->GetRowSelect(7));
    G->UnHideRows(2, 3);
    EXPECT_EQ(Marked(), (std::vector<std::string>{"r7"}));
}

// Hides and shows of single rows and of runs of up to 400 rows in a grid of 6,000 rows (rows
// move a run at a time there, past blocks of rows) against a plain model of the rows: texts,
// heights and the real index of every shown row after each step.
TEST(RowTablesLarge, SingleHidesAndShowsMatchAModel)
{
    TForm* Form = gridtest::NewForm();
    TDidAririzEvar* G = gridtest::NewShownGrid(Form, 2, 6000);
    for (Integer R = 0; R < 6000; ++R) {
        G->SetCells(1, R, std::to_string(R));
        if (R % 7 == 0)
            G->SetRowHeights(R, 10 + R % 13);
    }
    struct Row {
        Integer Real;
        Integer Height;
        bool Hidden;
    };
    std::vector<Row> Model;
    for (Integer R = 0; R < 6000; ++R)
        Model.push_back({R, G->RowHeights(R), false});
    std::mt19937 Rng(3);
    auto Check = [&](int Step) {
        Integer D = 0;
        for (const Row& M : Model) {
            if (M.Hidden)
                continue;
            ASSERT_EQ(G->Cells(1, D), std::to_string(M.Real)) << Step << " display row " << D;
            ASSERT_EQ(G->RowHeights(D), M.Height) << Step << " display row " << D;
            ASSERT_EQ(G->RealRowIndex(D), M.Real) << Step;
            ++D;
        }
        ASSERT_EQ(G->RowCount(), D) << Step;
    };
    for (int Step = 0; Step < 200; ++Step) {
        const Integer R = 1 + static_cast<Integer>(Rng() % 5999);
        const Integer Last = Step % 2 ? std::min<Integer>(5999, R + static_cast<Integer>(Rng() % 400)) : R;
        if (Model[R].Hidden) {
            G->UnHideRows(R, Last);
            for (Integer K = R; K <= Last; ++K)
                Model[K].Hidden = false;
        } else {
            G->HideRows(R, Last);
            for (Integer K = R; K <= Last; ++K)
                Model[K].Hidden = true;
        }
        if (Step % 20 == 0 || Last > R)
            Check(Step);
    }
    Check(200);
    G->UnHideRowsAll();
    for (Row& M : Model)
        M.Hidden = false;
    Check(201);
    Form->Free();
}

} // namespace

// Every row keeps its key through rows inserted, removed (one, a few or many at once), moved near
// and far, swapped, hidden and shown in a grid of over two thousand rows, and each key finds its
// row again; a new row gets a key no other row had. Checked against the keys first seen per row
// text after every step. Seeds: ROW_KEY_SEEDS (default 3), 120 steps each.
TEST(RowTablesLarge, RowKeysStayWithTheirRowsThroughEveryRowEdit)
{
    const char* Env = std::getenv("ROW_KEY_SEEDS");
    const int Seeds = Env ? std::max(1, std::atoi(Env)) : 3;
    for (int Seed = 0; Seed < Seeds; ++Seed) {
        SCOPED_TRACE("seed " + std::to_string(Seed));
        TForm* Form = gridtest::NewForm();
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 2, 2500);
        Integer NextText = 0;
        for (Integer R = 0; R < G->RowCount(); ++R)
            G->SetCells(1, R, std::to_string(NextText++));
        std::map<std::string, Integer> KeyOf; // by row text, as first seen
        std::set<Integer> Given;
        std::vector<Integer> HiddenReal;
        std::mt19937 Rng(static_cast<unsigned>(Seed));
        auto Pick = [&](Integer Lo, Integer Hi) {
            return std::uniform_int_distribution<Integer>(Lo, Hi)(Rng);
        };
        auto Check = [&](const std::string& Step) {
            for (Integer R = 0; R < G->RowCount(); ++R) {
                std::string Text = G->Cells(1, R);
                if (Text.empty()) { // a new row: it gets a text of its own
                    Text = std::to_string(NextText++);
                    G->SetCells(1, R, Text);
                }
                const Integer Key = G->UndoRowKey(R);
                if (auto It = KeyOf.find(Text); It != KeyOf.end()) {
                    ASSERT_EQ(Key, It->second) << Step << ": row " << R << " (" << Text << ")";
                } else {
                    ASSERT_TRUE(Given.insert(Key).second)
                        << Step << ": row " << R << " took a key given before";
                    KeyOf[Text] = Key;
                }
                ASSERT_EQ(G->UndoKeyRow(Key), G->RealRowIndex(R)) << Step << ": row " << R;
            }
        };
        Check("start");
        const Integer Counts[] = {1, 2, 5, 16, 17, 40};
        for (int Step = 0; Step < 120 && !::testing::Test::HasFailure(); ++Step) {
            const Integer Last = G->RowCount() - 1;
            const Integer R = Pick(0, Last);
            const Integer N = Counts[Pick(0, 5)];
            std::string Name;
            switch (Pick(0, 5)) {
            case 0:
                G->InsertRows(R, N);
                Name = "insert " + std::to_string(N) + " at " + std::to_string(R);
                break;
            case 1:
                if (G->RowCount() > 1200) {
                    G->RemoveRows(R, N);
                    Name = "remove " + std::to_string(N) + " at " + std::to_string(R);
                }
                break;
            case 2: { // near (inside a block of keys) or far (over several)
                const Integer To =
                    Pick(0, 1) ? std::clamp<Integer>(R + Pick(-20, 20), 0, Last) : Pick(0, Last);
                G->MoveRow(R, To);
                Name = "move " + std::to_string(R) + " to " + std::to_string(To);
                break;
            }
            case 3: {
                const Integer Other = Pick(0, Last);
                G->SwapRows(R, Other);
                Name = "swap " + std::to_string(R) + " and " + std::to_string(Other);
                break;
            }
            case 4: {
                const Integer Real = G->RealRowIndex(R);
                G->HideRow(Real);
                HiddenReal.push_back(Real);
                Name = "hide " + std::to_string(Real);
                break;
            }
            default:
                G->UnHideRowsAll();
                Name = "show all";
                break;
            }
            Check("step " + std::to_string(Step) + ", " + Name);
        }
        G->UnHideRowsAll();
        Check("all shown");
        Form->Free();
    }
}

namespace rowtablescutkeys {

// The grid given back whole names again keys that rows and columns cut at its end hold: each cut
// one takes a new key none of the others has, and a cell cut at both ends (kept in a cut column by
// the cut row's key, or in a cut row by the cut column's key) follows the new key, so that it
// comes back with its row and column and never into the live one that has the old key.
TEST(RowTablesCutKeys, RowsAndColumnsCutAtTheEndKeepTheirCellsWhenTheirKeysAreNamedAgain)
{
    for (const bool CornerInColumn : {true, false}) {
        SCOPED_TRACE(CornerInColumn ? "the corner kept in the cut column" : "the corner kept in the cut row");
        TGridRowTables T;
        for (Integer R = 0; R < 4; ++R)
            T.RowKey(TRealRow(R), 4);
        for (Integer C = 0; C < 3; ++C)
            T.ColKey(TRealCol(C));
        // Row key 3 and column key 2 are held by a cut row and a cut column.
        TCutLine Row, Col;
        Row.Key = 3;
        Col.Key = 2;
        Row.Cells.push_back({1, TGridCell{"row", nullptr}});
        Col.Cells.push_back({1, TGridCell{"column", nullptr}});
        if (CornerInColumn)
            Col.Cells.push_back({3, TGridCell{"corner", nullptr}});
        else
            Row.Cells.push_back({2, TGridCell{"corner", nullptr}});
        T.CutRows().push_back(Row);
        T.CutCols().push_back(Col);
        T.RestoreAllKeys({0, 1, 2, 3}, {0, 1, 2});
        const TCutLine &R = T.CutRows().front(), &C = T.CutCols().front();
        EXPECT_GT(R.Key, 3) << "the cut row's key";
        EXPECT_GT(C.Key, 2) << "the cut column's key";
        EXPECT_EQ(T.RowOfKey(R.Key, 4), -1) << "no live row has it";
        EXPECT_EQ(T.ColOfKey(C.Key), -1) << "no live column has it";
        for (const auto& [Key, Cell] : CornerInColumn ? C.Cells : R.Cells)
            if (Cell.Text == "corner")
                EXPECT_EQ(Key, CornerInColumn ? R.Key : C.Key) << "the corner follows the new key";
        EXPECT_EQ(R.Cells.front().first, 1) << "a cell of a live column keeps its key";
        EXPECT_EQ(C.Cells.front().first, 1) << "a cell of a live row keeps its key";
    }
}

// A line cut before another that stayed (hidden) links to it, and comes back before it. When the
// one it links to was cut since and takes a new key, the link follows it: it never names the live
// row or column that has the old key now. A link to a line that keeps its key stays as it is.
TEST(RowTablesCutKeys, LinksToACutLineFollowItsNewKey)
{
    for (const bool Cols : {false, true}) {
        SCOPED_TRACE(Cols ? "columns" : "rows");
        TGridRowTables T;
        for (Integer R = 0; R < 6; ++R)
            T.RowKey(TRealRow(R), 6);
        for (Integer C = 0; C < 6; ++C)
            T.ColKey(TRealCol(C));
        // Cut: line 4 before line 5 (which was hidden when 4 was cut, and cut after it), and line
        // 3 before a key that no line and no live one takes again.
        auto& Lines = Cols ? T.CutCols() : T.CutRows();
        TCutLine Five, Four, Three;
        Five.Key = 5;
        Four.Key = 4;
        Four.NextKey = 5;
        Three.Key = 3;
        Three.NextKey = 9;
        Lines.push_back(Five);
        Lines.push_back(Four);
        Lines.push_back(Three);
        // The grid given back has live ones with keys 0 to 5; line 3's key is free again as well.
        const std::vector<Integer> Live{0, 1, 2, 4, 5};
        if (Cols)
            T.RestoreAllKeys({0, 1, 2, 3, 4, 5}, Live);
        else
            T.RestoreAllKeys(Live, {0, 1, 2, 3, 4, 5});
        ASSERT_EQ(Lines.size(), 3u);
        EXPECT_GT(Lines[0].Key, 5) << "line 5 takes a new key";
        EXPECT_GT(Lines[1].Key, 5) << "line 4 takes a new key";
        EXPECT_EQ(Lines[1].NextKey, Lines[0].Key) << "line 4 comes back before line 5";
        EXPECT_EQ(Lines[2].Key, 3) << "line 3 keeps its key";
        EXPECT_EQ(Lines[2].NextKey, 9) << "a link to no line stays";
    }
}

// Random rows and columns kept aside, some holding keys the grid given back names again, linked
// to one another or to live ones, with cells at both ends: after the keys are named again every
// line's key is its own and no live one's, each link and each cell kept by the key of another line
// names that same line still, and those naming no line stay as they were. CUT_KEYS_SEEDS sets the
// number of seeds.
TEST(RowTablesCutKeys, KeysNamedAgainKeepEveryLinkAndCellWithItsLine)
{
    const char* E = std::getenv("CUT_KEYS_SEEDS");
    const int Seeds = E ? std::atoi(E) : 300;
    for (int Seed = 1; Seed <= Seeds; ++Seed) {
        std::mt19937 Rng(static_cast<unsigned>(Seed));
        auto Pick = [&Rng](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
        constexpr Integer Keys = 12; // keys 0 to 11 given out so far, for rows and for columns
        TGridRowTables T;
        for (Integer R = 0; R < Keys; ++R)
            T.RowKey(TRealRow(R), Keys);
        for (Integer C = 0; C < Keys; ++C)
            T.ColKey(TRealCol(C));
        // Each side: distinct keys shuffled, the first few held by lines, a random part of all
        // of them (those of lines too) live in the grid given back.
        std::vector<Integer> LiveKeys[2];
        std::deque<TCutLine>* Sides[2] = {&T.CutRows(), &T.CutCols()};
        for (int Side = 0; Side < 2; ++Side) {
            std::vector<Integer> All(Keys);
            for (Integer K = 0; K < Keys; ++K)
                All[static_cast<size_t>(K)] = K;
            std::shuffle(All.begin(), All.end(), Rng);
            const Integer Lines = Pick(6);
            for (Integer L = 0; L < Lines; ++L) {
                TCutLine Line;
                Line.Key = All[static_cast<size_t>(L)];
                Line.Size = 100 * (Side + 1) + L; // the line's name through the test
                Sides[Side]->push_back(Line);
            }
            for (Integer K : All)
                if (Pick(2) == 0)
                    LiveKeys[Side].push_back(K);
        }
        // Links to a line of the same side, to any other key or to none; cells by the key of a
        // line of the other side or by another key.
        auto KeyOf = [](const std::deque<TCutLine>& Side, Integer Name) {
            for (const TCutLine& L : Side)
                if (L.Size == Name)
                    return L.Key;
            return Integer(-2);
        };
        auto NameOf = [](const std::deque<TCutLine>& Side, Integer Key) {
            for (const TCutLine& L : Side)
                if (L.Key == Key)
                    return L.Size;
            return Integer(-1);
        };
        for (int Side = 0; Side < 2; ++Side)
            for (TCutLine& L : *Sides[Side]) {
                const std::deque<TCutLine>& Same = *Sides[Side];
                const std::deque<TCutLine>& Other = *Sides[1 - Side];
                L.NextKey = Pick(3) == 0 ? Integer(-1)
                            : Pick(2) == 0 && !Same.empty()
                                ? Same[static_cast<size_t>(Pick(static_cast<Integer>(Same.size())))].Key
                                : Pick(Keys);
                for (Integer N = Pick(4); N > 0; --N) {
                    const Integer Key =
                        Pick(2) == 0 && !Other.empty()
                            ? Other[static_cast<size_t>(Pick(static_cast<Integer>(Other.size())))].Key
                            : Pick(Keys);
                    L.Cells.push_back({Key, TGridCell{AnsiString(), nullptr}});
                }
            }
        // What each link and cell names before: a line by its name, or a key of no line.
        std::vector<std::pair<Integer, Integer>> Named[2]; // (line name, key) for each link and cell
        for (int Side = 0; Side < 2; ++Side)
            for (const TCutLine& L : *Sides[Side]) {
                Named[Side].push_back({NameOf(*Sides[Side], L.NextKey), L.NextKey});
                for (const auto& [Key, Cell] : L.Cells)
                    Named[Side].push_back({NameOf(*Sides[1 - Side], Key), Key});
            }
        T.RestoreAllKeys(LiveKeys[0], LiveKeys[1]);
        const std::string Trace = "seed " + std::to_string(Seed);
        for (int Side = 0; Side < 2; ++Side) {
            const char* What = Side == 0 ? "row" : "column";
            std::set<Integer> Seen;
            for (const TCutLine& L : *Sides[Side]) {
                ASSERT_TRUE(Seen.insert(L.Key).second)
                    << Trace << ": two " << What << "s kept with key " << L.Key;
                ASSERT_EQ(std::count(LiveKeys[Side].begin(), LiveKeys[Side].end(), L.Key), 0)
                    << Trace << ": a " << What << " kept with the live key " << L.Key;
            }
            size_t I = 0;
            for (const TCutLine& L : *Sides[Side]) {
                auto Check = [&](Integer Key, const std::deque<TCutLine>& Lines, const char* Which) {
                    const auto [Name, Was] = Named[Side][I++];
                    ASSERT_EQ(Key, Name >= 0 ? KeyOf(Lines, Name) : Was)
                        << Trace << ": " << Which << " of kept " << What << " " << L.Size << " named "
                        << (Name >= 0 ? "line " + std::to_string(Name) : "key " + std::to_string(Was));
                };
                Check(L.NextKey, *Sides[Side], "the link");
                for (const auto& [Key, Cell] : L.Cells)
                    Check(Key, *Sides[1 - Side], "a cell");
            }
        }
    }
}

} // namespace rowtablescutkeys
