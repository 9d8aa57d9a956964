// Moves by the grid's own drag loop onto grids whose rows are grouped: the rows grouping adds (a
// group's header, its summary) hold no data of the grid's, so texts a move carries never end
// there, where the next UnGroup would take them away.

#include "RudUvud/tests/GridTestSupport.h"

#include "RudUvud/exchange/GridSettings.h"
#include "RudUvud/tests/ConservationTestSupport.h"
#include "RudUvud/tests/DragTestSupport.h"
#include "platform/rtl/Guards.h"
#include "platform/win/Automation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace dropgrouped {

using dragtest::TMoveGrid;

class DropGrouped : public dragtest::TDragTest {
protected:
    static bool Holds(TDidAririzEvar* G, const std::string& T)
    {
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer C = 0; C < G->ColCount() + G->NumHiddenColumns(); ++C)
                if (G->Cells(C, R) == T)
                    return true;
        return false;
    }
    // Two grids side by side with a fixed column each, in place of the two placed before (the form
    // frees the last ones).
    std::pair<TMoveGrid*, TMoveGrid*> PlacePair()
    {
        for (TMoveGrid* X : Pair)
            X->Free();
        Pair = {PlaceGrid<TMoveGrid>(0, 5, 5), PlaceGrid<TMoveGrid>(400, 5, 5, "t")};
        for (TMoveGrid* X : Pair)
            X->SetFixedCols(1);
        return {Pair[0], Pair[1]};
    }
    std::vector<TMoveGrid*> Pair;
    // G's column 2 holds Value(R) in each row R below the header, for a grouping by it that keeps
    // the rows in their order (with summaries as asked).
    template <class TValue> static void GroupValues(TMoveGrid* G, bool Summary, const TValue& Value)
    {
        G->SortSettings()->AutoSortForGrouping = false;
        G->Grouping()->Summary = Summary;
        for (Integer R = 1; R < G->RowCount(); ++R)
            G->SetCells(2, R, Value(R));
    }
};

// Two cells of one row move from a plain grid onto a header or summary row of a grid grouped by
// its column 2 (groups A and B of two rows each); after UnGroup every text carried is in one of
// the two grids.
TEST_F(DropGrouped, MovedTextsSurviveUnGroupOfTheTarget)
{
    struct TCase {
        const char* Name;
        bool Summary;
        Integer DropRow; // display row of the grouped grid
    };
    const TCase Cases[] = {
        {"first group's header", false, 1},
        {"second group's header", false, 4},
        {"first group's header, with summaries", true, 1},
        {"first group's summary", true, 4},
        {"second group's header, with summaries", true, 5},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        const auto [A, B] = PlacePair();
        GroupValues(B, K.Summary, [](Integer R) { return R <= 2 ? "A" : "B"; });
        B->Group(2);
        uitest::PumpUntilIdle();
        ASSERT_TRUE(B->IsNode(K.DropRow) || B->IsSummary(K.DropRow));
        dragtest::Drag(A, TGridRect{1, 2, 2, 2}, B, 1, K.DropRow);
        B->UnGroup();
        for (const char* T : {"c1r2", "c2r2"})
            EXPECT_TRUE(Holds(A, T) || Holds(B, T)) << "\"" << T << "\" is in neither grid";
        Errors.clear();
    }
}

// A row-select move with OleRemoveRows out of a grid grouped by its column 2 carries the row's
// shown cells only: the value of the grouped column stays the row's own, so after UnGroup every
// text the source held (row labels of the fixed column aside) is in the source or in the target.
TEST_F(DropGrouped, RowsMovedOutOfAGroupKeepTheirGroupedValue)
{
    struct TCase {
        const char* Name;
        bool Summary;
        Integer Row; // display row of a data row in the grouped grid
    };
    const TCase Cases[] = {
        {"first row of group A", false, 2},
        {"last row of group B", false, 6},
        {"first row of group A, with summaries", true, 2},
        {"first row of group B, with summaries", true, 6},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        const auto [A, B] = PlacePair();
        GroupValues(A, K.Summary, [](Integer R) { return R <= 2 ? "A" : "B"; });
        std::multiset<std::string> Had;
        for (Integer R = 1; R < 5; ++R)
            for (Integer C = 1; C < 5; ++C)
                Had.insert(A->Cells(C, R));
        A->Group(2);
        A->SetOptions(A->Options() + TGridOptions{goRowSelect});
        A->DragDropSettings()->OleRemoveRows = true;
        uitest::PumpUntilIdle();
        ASSERT_FALSE(A->IsNode(K.Row) || A->IsSummary(K.Row));
        const DWORD Effect = dragtest::Drag(A, TGridRect{1, K.Row, A->ColCount() - 1, K.Row}, B, 1, 2);
        ASSERT_EQ(Effect, DWORD(DROPEFFECT_MOVE));
        A->UnGroup();
        std::multiset<std::string> Have;
        for (TMoveGrid* X : {A, B})
            for (Integer R = 0; R < X->RowCount(); ++R)
                for (Integer C = 1; C < X->ColCount(); ++C)
                    Have.insert(X->Cells(C, R));
        for (auto It = Had.begin(); It != Had.end(); It = Had.upper_bound(*It))
            EXPECT_GE(Have.count(*It), Had.count(*It)) << "\"" << *It << "\" is missing";
        Errors.clear();
    }
}

// Generated drops over grouped grids: every payload (text, cell stream, RTF slot, link) from the
// grid's own drag loop or another program, within one grid or to another, move or copy, with
// OleInsertRows, OleRemoveRows, OleEntireRows and row select, on grids grouped with or without
// summaries and sub-grouped, the drop point anywhere (header, summary and sub-group rows often).
// After each drop and the UnGroup of both grids every text the grids held (the grouped column's
// values included, the row labels of the fixed column aside) is in one of them; a drop answered
// with no effect changed neither grid; a link taken is in the target.
//
// GRID_GROUPED_DROP_CASES sets the number of generated cases (default 300); GRID_GROUPED_DROP_SEED
// the first seed.
TEST_F(DropGrouped, GeneratedDropsKeepEveryTextThroughUnGroup)
{
    enum TPayload { pText, pStream, pRTF, pLink };
    const char* const PayloadNames[] = {"text", "stream", "RTF slot", "link"};
    const unsigned Cases = conservationtest::EnvNumber("GRID_GROUPED_DROP_CASES", 300);
    unsigned Failed = 0, Landed = 0;
    const unsigned First = conservationtest::EnvNumber("GRID_GROUPED_DROP_SEED", 1);
    for (unsigned Seed = First; Seed < First + Cases && Failed < 5; ++Seed) {
        std::mt19937 Rng(Seed * 7919u + 3);
        auto Pick = [&](Integer N) {
            return N <= 0 ? 0 : static_cast<Integer>(Rng() % static_cast<unsigned>(N));
        };
        const auto Payload = static_cast<TPayload>(Pick(4));
        const bool Same = Payload != pLink && Pick(3) == 0, Move = Pick(4) != 0;
        const bool Insert = Pick(2), Remove = Pick(2), Entire = Pick(2), RowSelect = Pick(2);
        const bool Summary[2] = {Pick(2) == 1, Pick(2) == 1}, Sub[2] = {Pick(3) == 0, Pick(3) == 0};
        std::ostringstream Name;
        Name << "seed " << Seed << ": " << PayloadNames[Payload]
             << (Same ? " within one grid" : " to another") << (Move ? ", move" : ", copy")
             << (Insert ? ", OleInsertRows" : "") << (Remove ? ", OleRemoveRows" : "")
             << (Entire ? ", OleEntireRows" : "") << (RowSelect ? ", row select" : "");
        Form->SetHeight(600);
        auto* A = PlaceGrid<TMoveGrid>(0, 6, 9);
        auto* B = Same ? A : PlaceGrid<TMoveGrid>(400, 6, 9, "t");
        TScopeExit Free([&] {
            if (B != A)
                B->Free();
            A->Free();
            SetRTFAware(false);
        });
        // Every row in view: a drag over the last row shown would scroll the grid under the pointer.
        for (TMoveGrid* X : {A, B})
            X->SetHeight(560);
        std::multiset<std::string> Had;
        for (int I = 0; I < (Same ? 1 : 2); ++I) {
            TMoveGrid* X = I == 0 ? A : B;
            X->SetFixedCols(1);
            // Groups of two or three rows; the sub-group column's values change inside them.
            GroupValues(X, Summary[I], [](Integer R) { return R <= 3 ? "G1" : R <= 5 ? "G2" : "G3"; });
            for (Integer R = 1; R < X->RowCount(); ++R)
                X->SetCells(4, R, R % 2 ? "S1" : "S2");
            for (Integer R = 0; R < X->RowCount(); ++R)
                for (Integer C = 1; C < X->ColCount(); ++C)
                    Had.insert(X->Cells(C, R));
            X->Group(2);
            if (Sub[I])
                X->SubGroup(3);
            Name << "; grid " << I << (Summary[I] ? " with summaries" : "")
                 << (Sub[I] ? ", sub-grouped" : "");
            if (RowSelect)
                X->SetOptions(X->Options() + TGridOptions{goRowSelect});
            TDragDropSettings& DD = *X->DragDropSettings();
            DD.OleInsertRows = Insert;
            DD.OleRemoveRows = Remove;
            DD.OleEntireRows = Entire;
            X->Navigation()->AllowFmtClipboard = Payload == pStream;
        }
        if (Payload == pRTF)
            B->DragDropSettings()->SetOleDropRTF(true);
        uitest::PumpUntilIdle();
        auto Shown = [](TMoveGrid* G) {
            std::vector<std::string> V;
            for (Integer R = 0; R < G->RowCount(); ++R)
                for (Integer C = 0; C < G->ColCount() + G->NumHiddenColumns(); ++C)
                    V.push_back(G->Cells(C, R));
            V.push_back(std::to_string(G->RowCount()));
            return V;
        };
        // The drop row: a row grouping made every other time.
        std::vector<Integer> Made;
        for (Integer R = B->FixedRows(); R < B->RowCount(); ++R)
            if (B->IsNode(R) || B->IsSummary(R) || B->Cells(1, R).empty())
                Made.push_back(R);
        const Integer DropRow = !Made.empty() && Pick(2)
                                    ? Made[static_cast<std::size_t>(Pick(static_cast<Integer>(Made.size())))]
                                    : 1 + Pick(B->RowCount() - 1);
        const Integer DropCol = Pick(B->ColCount());
        TGridRect S;
        S.Top = 1 + Pick(A->RowCount() - 1);
        S.Bottom = std::min(A->RowCount() - 1, S.Top + Pick(3));
        S.Left = RowSelect ? 1 : 1 + Pick(A->ColCount() - 1);
        S.Right = RowSelect ? A->ColCount() - 1 : std::min(A->ColCount() - 1, S.Left + Pick(3));
        Name << "; selection " << S.Left << "," << S.Top << "-" << S.Right << "," << S.Bottom
             << " dropped on " << DropCol << "," << DropRow;
        SCOPED_TRACE(Name.str());
        const auto BeforeA = Shown(A), BeforeB = Shown(B);

        // A drop writes over the target's cells where it lands (in rows it opens for text with
        // OleInsertRows, over nothing): those texts may go, within the rows it can reach.
        std::multiset<std::string> Over;
        if (!(Insert && Payload == pText))
            for (Integer R = DropRow; R <= std::min(B->RowCount() - 1, DropRow + S.Bottom - S.Top); ++R) {
                for (Integer C = 1; C < B->ColCount() + B->NumHiddenColumns(); ++C)
                    Over.insert(B->Cells(C, R));
                // A data row's cell of the sub-group's column shows empty while the row keeps its
                // value, which a drop there replaces as an edit of the cell would.
                if (Sub[Same ? 0 : 1] && !B->IsNode(R) && !B->IsSummary(R))
                    Over.insert({"S1", "S2"});
            }
        const std::string Link = "http://link/" + std::to_string(Seed);
        DWORD Effect = DROPEFFECT_NONE;
        if (Payload == pLink) {
            OlePtr<IDataObject> D(CreateDataObject());
            std::vector<std::uint8_t> Data(Link.begin(), Link.end());
            Data.push_back(0);
            for (UINT F : {UINT(CF_TEXT), CF_URLFormat()})
                SetDataBytes(D.get(), F, Data.data(), Data.size());
            Effect =
                dragtest::DropFromOutside(B, D.get(), dragtest::CellPoint(B, DropCol, DropRow), MK_LBUTTON);
        } else {
            if (!Move)
                for (TMoveGrid* X : {A, B})
                    X->DragDropSettings()->OleCopyAlways = true;
            Effect = dragtest::Drag(A, S, B, DropCol, DropRow);
        }
        uitest::PumpUntilIdle();
        if (Effect == DROPEFFECT_NONE) {
            EXPECT_EQ(Shown(A), BeforeA) << "a refused drop changed the source";
            EXPECT_EQ(Shown(B), BeforeB) << "a refused drop changed the target";
        } else {
            ++Landed;
        }
        A->UnGroup();
        if (B != A)
            B->UnGroup();
        std::multiset<std::string> Have;
        for (TMoveGrid* X : {A, B}) {
            // The fixed column counts where texts are: OleEntireRows lands a row's first field there.
            for (Integer R = 0; R < X->RowCount(); ++R)
                for (Integer C = 0; C < X->ColCount() + X->NumHiddenColumns(); ++C)
                    Have.insert(X->Cells(C, R));
            if (X == B && A == B)
                break;
        }
        for (auto It = Had.begin(); It != Had.end(); It = Had.upper_bound(*It))
            EXPECT_GE(Have.count(*It) + Over.count(*It), Had.count(*It))
                << "\"" << *It << "\" is in neither grid";
        if (Payload == pLink && Effect != DROPEFFECT_NONE)
            EXPECT_EQ(Have.count(Link), 1u) << "the link taken is not in the target";
        EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors.front());
        Errors.clear();
        if (::testing::Test::HasFailure())
            ++Failed;
    }
    // The cases reach both ends: many land, many are refused.
    EXPECT_GT(Landed, Cases / 5);
    EXPECT_LT(Landed, Cases - Cases / 10);
}

} // namespace dropgrouped
