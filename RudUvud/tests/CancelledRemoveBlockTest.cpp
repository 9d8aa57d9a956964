// A row removed from a merged block while the change listener cancels (Abort): whether the row
// goes or stays, the block's other rows are still one block. The same for the other calls that
// take rows out of a block, open one in it or move one across it.

#include "RudUvud/tests/GroupedGridFixture.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class CancelledRemoveBlockTest : public gridtest::GroupedGridFixture {
protected:
    // Each data row's id with the id of the base row of the block over its column 3 cell.
    static std::string Blocks(TDidAririzEvar* G)
    {
        std::string S;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            const TBaseGrid::TBlockBase B = G->BlockBase(3, R);
            S += G->Cells(1, R);
            if (B.Record && (B.SpanX > 0 || B.SpanY > 0))
                S += "[" + G->Cells(1, B.RealRow) + "]";
            S += " ";
        }
        return S;
    }
};

} // namespace

TEST_F(CancelledRemoveBlockTest, TheBlocksOtherRowsStayOneBlock)
{
    struct Case {
        Integer Row;        // the row removed: r6, r7 or r8
        const char* Either; // the grid with the row removed
        const char* Or;     // the grid as it was
    };
    const Case Cases[] = {
        {6, "r1 r2 r3 r4 r5 r7[r7] r8[r7] r9 r10 ", "r1 r2 r3 r4 r5 r6[r6] r7[r6] r8[r6] r9 r10 "},
        {7, "r1 r2 r3 r4 r5 r6[r6] r8[r6] r9 r10 ", "r1 r2 r3 r4 r5 r6[r6] r7[r6] r8[r6] r9 r10 "},
        {8, "r1 r2 r3 r4 r5 r6[r6] r7[r6] r9 r10 ", "r1 r2 r3 r4 r5 r6[r6] r7[r6] r8[r6] r9 r10 "},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(::testing::Message() << "row r" << K.Row);
        // Not cancelled, the removal leaves the block its other rows.
        TDidAririzEvar* Plain = IdGrid(6, 10);
        Plain->MergeCells(3, 6, 2, 3);
        Plain->RemoveRows(K.Row, 1);
        ASSERT_EQ(Blocks(Plain), K.Either);
        Plain->Free();
        TDidAririzEvar* G = IdGrid(6, 10);
        G->MergeCells(3, 6, 2, 3); // columns 3 and 4 of r6 .. r8
        ASSERT_EQ(Blocks(G), K.Or);
        G->OnCellsChanged = [](TObject*, const TRect&) { Abort(); };
        try {
            G->RemoveRows(K.Row, 1);
        } catch (const EAbort&) {
        }
        G->OnCellsChanged = nullptr;
        const std::string Got = Blocks(G);
        EXPECT_TRUE(Got == K.Either || Got == K.Or) << Got;
        G->Free();
    }
}

TEST_F(CancelledRemoveBlockTest, OtherCallsThatChangeRowsInABlockKeepItWhole)
{
    // Cancelled, each call leaves the grid as it was or as the same call leaves it uncancelled.
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Call;
    };
    const Case Cases[] = {
        {"RemoveRowsInternal r6", [](TDidAririzEvar* G) { G->RemoveRowsInternal(6, 1); }},
        {"RemoveRowsInternal r7", [](TDidAririzEvar* G) { G->RemoveRowsInternal(7, 1); }},
        {"InsertRows at r7", [](TDidAririzEvar* G) { G->InsertRows(7, 1); }},
        {"MoveRow r7 out", [](TDidAririzEvar* G) { G->MoveRow(7, 9); }},
        {"MoveRow r9 in", [](TDidAririzEvar* G) { G->MoveRow(9, 7); }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* Plain = IdGrid(6, 10);
        Plain->MergeCells(3, 6, 2, 3);
        const std::string Before = Blocks(Plain);
        K.Call(Plain);
        const std::string After = Blocks(Plain);
        Plain->Free();
        TDidAririzEvar* G = IdGrid(6, 10);
        G->MergeCells(3, 6, 2, 3);
        G->OnCellsChanged = [](TObject*, const TRect&) { Abort(); };
        G->OnRowMoved = [](TObject*, Integer, Integer) { Abort(); };
        try {
            K.Call(G);
        } catch (const EAbort&) {
        }
        G->OnCellsChanged = nullptr;
        G->OnRowMoved = nullptr;
        const std::string Got = Blocks(G);
        EXPECT_TRUE(Got == After || Got == Before) << Got << " | uncancelled: " << After;
        G->Free();
    }
}
