// Grouping and outline nodes of the string grid at 100,000 rows x 20 columns.
//
// - Grouping by a column with 1,000 groups (budget 1 s), sorted first as Group does by default,
//   and ungrouping again. The anchor is one read of the grouped column over every row: grouping
//   walks the rows once and moves them once, so it should stay a small multiple of it.
// - Contracting and expanding one group of 100 rows, at 10,000 and at 100,000 rows: the cost
//   follows the node's rows, not the grid, so the two sizes give about the same figure
//   (counter budget_us: 1,000 at either size).
// - RemoveDuplicates by a column with one duplicate in every ten rows, scattered over the grid, on
//   the grid ungrouped (the anchor), grouped and sub-grouped: the duplicates go in one pass, so
//   the grouped figures stay a small multiple of the anchor.
// - Taking 10,000 sub-groups away (SubUnGroup, and UnGroup of the sub-grouped grid) against
//   UnGroup of as many groups (the anchor, same run): each row moves once, not once per sub-group.
// - One row moved (MoveRow) or removed (RemoveRows) inside a group of the grouped grid against
//   the same call on the grid never grouped (the anchor, same run): the other rows are not walked.
// - Every row operation touching a few rows in the middle of the grid, at 10,000 and 100,000
//   rows, on the grid never grouped (the anchor, same run), grouped, grouped by a column of one
//   value (one group of every row), sub-grouped and with nested nodes added by the program: one
//   row inserted, removed, moved down and back, two rows swapped, a row hidden and shown, a cell
//   typed into and its undo, a group header's text written and its undo, a node contracted and
//   expanded, a cell written. Each figure should stay within twice its anchor at either size.

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/core/UndoRedo.h"
#include "platform/forms/Forms.h"
#include "platform/testing/BenchStart.h"
#include "platform/testing/Harness.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr Integer Cols = 20;
constexpr Integer RowsPerGroup = 100;

TForm* BenchForm()
{
    return uitest::BenchForm(1000, 700);
}

// A fixed row, then Rows data rows; column 1 holds the group key "K<r / 100>" (in order), the
// others "R<r>C<c>".
TDidAririzEvar* MakeGrid(Integer Rows)
{
    auto* G = New<TDidAririzEvar>(BenchForm());
    G->SetBounds(0, 0, 960, 640);
    G->SetParent(BenchForm());
    G->SetColCount(Cols);
    G->SetRowCount(Rows + 1);
    char Text[32];
    for (Integer R = 1; R <= Rows; ++R)
        for (Integer C = 0; C < Cols; ++C) {
            if (C == 1)
                std::snprintf(Text, sizeof Text, "K%05d", static_cast<int>((R - 1) / RowsPerGroup));
            else
                std::snprintf(Text, sizeof Text, "R%dC%d", static_cast<int>(R), static_cast<int>(C));
            G->SetCells(C, R, Text);
        }
    uitest::PumpUntilIdle();
    return G;
}

void BM_GridGroupColumnReadAnchor(benchmark::State& State)
{
    auto* G = MakeGrid(100000);
    for (auto _ : State) {
        Integer Breaks = 0;
        AnsiString Prev;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            const AnsiString Cur = G->GetGridCell(1, R);
            Breaks += Cur != Prev ? 1 : 0;
            Prev = Cur;
        }
        benchmark::DoNotOptimize(Breaks);
    }
    G->Free();
}
BENCHMARK(BM_GridGroupColumnReadAnchor)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GridGroup(benchmark::State& State)
{
    auto* G = MakeGrid(100000);
    G->Grouping()->Summary = State.range(0) != 0;
    for (auto _ : State) {
        G->Group(1);
        State.PauseTiming();
        if (G->RowCount() != 100001 + 1000 * (State.range(0) ? 2 : 1) || !G->IsNode(1))
            State.SkipWithError("groups not made");
        G->UnGroup();
        State.ResumeTiming();
    }
    State.counters["budget_ms"] = 1000;
    G->Free();
}
BENCHMARK(BM_GridGroup)->Arg(0)->Arg(1)->ArgName("summary")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GridUnGroup(benchmark::State& State)
{
    auto* G = MakeGrid(100000);
    for (auto _ : State) {
        State.PauseTiming();
        G->Group(1);
        State.ResumeTiming();
        G->UnGroup();
        State.PauseTiming();
        if (G->RowCount() != 100001 || G->Cells(1, 100000) != "K00999")
            State.SkipWithError("rows not given back");
        State.ResumeTiming();
    }
    State.counters["budget_ms"] = 1000;
    G->Free();
}
BENCHMARK(BM_GridUnGroup)->Unit(benchmark::kMillisecond)->Iterations(3);

// One contraction and one expansion of the group in the middle of the grid, the other groups
// expanded (Arg 0) or all contracted (Arg 1).
void BM_GridNodeContractExpand(benchmark::State& State)
{
    const Integer Rows = static_cast<Integer>(State.range(0));
    auto* G = MakeGrid(Rows);
    G->Group(1);
    if (State.range(1))
        G->ContractAll();
    // The header of the middle group, as a real row.
    const Integer Header = 1 + (Rows / RowsPerGroup / 2) * (RowsPerGroup + 1);
    G->ExpandNode(Header);
    const Integer Shown = G->RowCount();
    for (auto _ : State) {
        G->ContractNode(Header);
        G->ExpandNode(Header);
    }
    if (G->RowCount() != Shown || G->GetNodeState(G->DisplRowIndex(Header)))
        State.SkipWithError("node not expanded again");
    State.counters["child_rows"] = RowsPerGroup;
    State.counters["budget_us"] = 1000;
    G->Free();
}
BENCHMARK(BM_GridNodeContractExpand)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->ArgNames({"rows", "others_contracted"})
    ->Unit(benchmark::kMicrosecond);

void BM_GridContractAllExpandAll(benchmark::State& State)
{
    auto* G = MakeGrid(100000);
    G->Group(1);
    for (auto _ : State) {
        G->ContractAll();
        G->ExpandAll();
    }
    State.counters["budget_ms"] = 1000;
    G->Free();
}
BENCHMARK(BM_GridContractAllExpandAll)->Unit(benchmark::kMillisecond)->Iterations(3);

// Column 2 holds "D<r>" but in every tenth row, which repeats the row before it, and column 3 a
// key per ten rows; the grid is then left ungrouped (Arg 0), grouped by column 1 (Arg 1) or also
// sub-grouped by column 3 (Arg 2), 10,000 sub-groups.
void BM_GridRemoveDuplicates(benchmark::State& State)
{
    const Integer Rows = 100000;
    for (auto _ : State) {
        State.PauseTiming();
        auto* G = MakeGrid(Rows);
        char Text[32];
        for (Integer R = 1; R <= Rows; ++R) {
            std::snprintf(Text, sizeof Text, "D%d", static_cast<int>(R % 10 == 0 ? R - 1 : R));
            G->SetCells(2, R, Text);
            std::snprintf(Text, sizeof Text, "S%05d", static_cast<int>((R - 1) / 10));
            G->SetCells(3, R, Text);
        }
        if (State.range(0) >= 1)
            G->Group(1);
        if (State.range(0) >= 2)
            G->SubGroup(2); // column 3 once column 1 is grouped
        const Integer Before = G->RowCount();
        State.ResumeTiming();
        G->RemoveDuplicates(State.range(0) >= 1 ? 1 : 2, true); // column 2 as shown
        State.PauseTiming();
        if (Before - G->RowCount() != Rows / 10)
            State.SkipWithError("duplicates not removed");
        G->Free();
        State.ResumeTiming();
    }
    State.counters["duplicates"] = Rows / 10;
}
BENCHMARK(BM_GridRemoveDuplicates)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("grouping")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Column 2 holds a key per ten rows. Arg 0 (the anchor): UnGroup of the grid grouped by that
// column (10,000 groups); Arg 1: SubUnGroup of the grid grouped by column 1 and sub-grouped by it
// (10,000 sub-groups); Arg 2: UnGroup of that sub-grouped grid.
void BM_GridTakeSubGroupsAway(benchmark::State& State)
{
    const Integer Rows = 100000;
    for (auto _ : State) {
        State.PauseTiming();
        auto* G = MakeGrid(Rows);
        G->SortSettings()->AutoSortForGrouping = false;
        char Text[32];
        for (Integer R = 1; R <= Rows; ++R) {
            std::snprintf(Text, sizeof Text, "S%05d", static_cast<int>((R - 1) / 10));
            G->SetCells(2, R, Text);
        }
        if (State.range(0) == 0) {
            G->Group(2);
        } else {
            G->Group(1);
            G->SubGroup(1); // column 2 once column 1 is out
        }
        State.ResumeTiming();
        if (State.range(0) == 1)
            G->SubUnGroup(1);
        else
            G->UnGroup();
        State.PauseTiming();
        if (G->RowCount() != Rows + 1 + (State.range(0) == 1 ? Rows / RowsPerGroup : 0))
            State.SkipWithError("rows not given back");
        G->Free();
        State.ResumeTiming();
    }
    State.counters["groups"] = Rows / 10;
}
BENCHMARK(BM_GridTakeSubGroupsAway)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("anchor0_sub1_ungroup2")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One row of the first group moved down and back (Arg 1 = 0) or removed (Arg 1 = 1), the grid
// never grouped (Arg 0 = 0, the anchor) or grouped by column 1 (Arg 0 = 1). 40 calls a run.
void BM_GridOneRowInAGroup(benchmark::State& State)
{
    auto* G = MakeGrid(100000);
    G->SortSettings()->AutoSortForGrouping = false;
    if (State.range(0))
        G->Group(1);
    const Integer Before = G->RowCount();
    int N = 0;
    for (auto _ : State) {
        if (State.range(1))
            G->RemoveRows(55, 1);
        else
            G->MoveRow(52 + N % 2, 53 + N % 2);
        ++N;
    }
    if (State.range(1) && G->RowCount() != Before - N)
        State.SkipWithError("rows not removed");
    G->Free();
}
BENCHMARK(BM_GridOneRowInAGroup)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->ArgNames({"grouped", "remove"})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(40);

enum TLayout { lyPlain, lyGrouped, lyOneGroup, lySubGrouped, lyNoded, lySorted, lySortedSub, lyLayouts };
const char* const LayoutNames[] = {"plain", "grouped",        "one_group",         "sub_grouped",
                                   "noded", "sorted_grouped", "sorted_sub_grouped"};

enum TRowOp {
    opInsert,
    opRemove,
    opMove,
    opSwap,
    opHideShow,
    opType,
    opTypeUndo,
    opHeaderWrite,
    opHeaderUndo,
    opNode,
    opCells,
    opOps
};
const char* const OpNames[] = {"insert",    "remove",       "move",        "swap", "hide_show", "type",
                               "type_undo", "header_write", "header_undo", "node", "cells"};

// The grid of Rows data rows in layout L: column 1 holds a key per 100 rows ("one" in every row
// for lyOneGroup), column 3 a key per 10 rows; lySubGrouped groups by column 1, then by column 3;
// lyNoded adds a node over every data row and one over each 100 rows inside it; lySorted and
// lySortedSub group and sub-group as lyGrouped and lySubGrouped, with the sort Group makes by
// default first (the grid then keeps its first order of rows to go back to).
TDidAririzEvar* LayoutGrid(Integer Rows, TLayout L, TRudUvudUndoRedo* U)
{
    auto* G = MakeGrid(Rows);
    G->SortSettings()->AutoSortForGrouping = L == lySorted || L == lySortedSub;
    char Text[32];
    for (Integer R = 1; R <= Rows; ++R) {
        std::snprintf(Text, sizeof Text, "S%05d", static_cast<int>((R - 1) / 10));
        G->SetCells(3, R, Text);
        if (L == lyOneGroup)
            G->SetCells(1, R, "one");
    }
    G->SetUndoRedo(U);
    G->SetOptions(G->Options() + TGridOptions{goEditing});
    if (L == lyGrouped || L == lyOneGroup || L == lySubGrouped || L == lySorted || L == lySortedSub)
        G->Group(1);
    if (L == lySubGrouped || L == lySortedSub)
        G->SubGroup(2); // column 3 once column 1 is out
    if (L == lyNoded) {
        G->AddNode(1, Rows);
        for (Integer R = 2; R + 1 < Rows; R += RowsPerGroup)
            G->AddNode(R, RowsPerGroup - 1);
    }
    G->SetFocus();
    uitest::PumpUntilIdle();
    return G;
}

// A shown data row in the middle of the grid with three data rows after it (no node, header or
// sub-group row among them).
Integer MiddleDataRow(TDidAririzEvar* G)
{
    for (Integer R = G->RowCount() / 2; R + 3 < G->RowCount(); ++R)
        if (!G->IsNode(R) && !G->IsNode(R + 1) && !G->IsNode(R + 2) && !G->IsNode(R + 3))
            return R;
    return -1;
}

// The nearest node row above display row R (the group header of a grouped grid).
Integer NodeAbove(TDidAririzEvar* G, Integer R)
{
    while (R > 0 && !G->IsNode(R))
        --R;
    return R;
}

void TypeInto(TDidAririzEvar* G, Integer C, Integer R, const std::string& Text)
{
    G->GotoCell(C, R);
    uitest::PressKey(VK_F2);
    SendMessage(GetFocus(), EM_SETSEL, 0, -1);
    uitest::TypeText(Text);
    uitest::PressKey(VK_RETURN);
}

// One operation on the rows around the middle of the grid; the anchor is the same call on the
// grid never grouped (lyPlain). 100 calls a run, after one row moved down and back.
void BM_GridRowOps(benchmark::State& State)
{
    const Integer Rows = static_cast<Integer>(State.range(0));
    const auto L = static_cast<TLayout>(State.range(1));
    const auto Op = static_cast<TRowOp>(State.range(2));
    auto* U = New<TRudUvudUndoRedo>(BenchForm());
    auto* G = LayoutGrid(Rows, L, U);
    const Integer R = MiddleDataRow(G);
    // The row whose text a header write changes: the group header above (a plain row of the
    // anchor).
    const Integer Header = L == lyPlain ? R : NodeAbove(G, R);
    const Integer HeaderCol = L == lyPlain || L == lyNoded ? 2 : 1;
    // A row moved down and back first, and one inserted and removed: the grid's row keys, made on
    // the first move, and the index of the node rows, built once rows opened and removed inside a
    // large node have walked a quarter of the grid, are not timed.
    if (R > 0) {
        G->MoveRow(R, R + 1);
        G->MoveRow(R + 1, R);
        G->InsertRows(R, 1);
        G->RemoveRows(R, 1);
    }
    const AnsiString Before = R > 0 ? G->Cells(2, R) : AnsiString();
    Integer N = 0;
    bool Good = R > 0;
    for (auto _ : State) {
        if (!Good)
            break;
        const std::string Text = "v" + std::to_string(N);
        switch (Op) {
        case opInsert:
            G->InsertRows(R, 1);
            break;
        case opRemove:
            G->RemoveRows(R, 1);
            break;
        case opMove:
            G->MoveRow(R + N % 2, R + 1 + N % 2);
            break;
        case opSwap:
            G->SwapRows(R, R + 1);
            break;
        case opHideShow: {
            const Integer Real = G->RealRowIndex(R);
            G->HideRow(Real);
            G->UnHideRow(Real);
            break;
        }
        case opType:
            TypeInto(G, 2, R, Text);
            break;
        case opTypeUndo:
            State.PauseTiming();
            TypeInto(G, 2, R, Text);
            State.ResumeTiming();
            U->Undo();
            break;
        case opHeaderWrite:
            G->SetCells(HeaderCol, Header, Text);
            break;
        case opHeaderUndo:
            State.PauseTiming();
            TypeInto(G, HeaderCol, Header, Text);
            State.ResumeTiming();
            U->Undo();
            break;
        case opNode: {
            if (L == lyPlain) { // the anchor: the same rows hidden and shown by hand
                // By real rows found before they are hidden: once they are, display row R shows
                // the row after them.
                const Integer Real = G->RealRowIndex(R);
                G->HideRows(Real, Real + RowsPerGroup - 1);
                G->UnHideRows(Real, Real + RowsPerGroup - 1);
            } else {
                const Integer Real = G->RealRowIndex(Header);
                G->ContractNode(Real);
                G->ExpandNode(Real);
            }
            break;
        }
        case opCells:
            G->SetCells(2, R, Text);
            break;
        default:
            break;
        }
        ++N;
    }
    if (!Good)
        State.SkipWithError("no data row in the middle of the grid");
    else if ((Op == opType && G->Cells(2, R) != "v" + std::to_string(N - 1)) ||
             (Op == opTypeUndo && G->Cells(2, R) != Before))
        State.SkipWithError("the typed text did not land or was not undone");
    State.SetLabel(std::string(LayoutNames[L]) + "/" + OpNames[Op]);
    G->SetUndoRedo(nullptr);
    G->Free();
    U->Free();
}

void RowOpArgs(benchmark::internal::Benchmark* B)
{
    B->ArgNames({"rows", "layout", "op"});
    for (Integer Op = 0; Op < opOps; ++Op)
        for (Integer L = 0; L < lyLayouts; ++L)
            for (Integer Rows : {10000, 100000})
                B->Args({Rows, L, Op});
}
BENCHMARK(BM_GridRowOps)->Apply(RowOpArgs)->Unit(benchmark::kMicrosecond)->Iterations(100);

} // namespace

BENCHMARK_MAIN();
