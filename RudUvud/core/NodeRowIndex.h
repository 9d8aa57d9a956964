#pragma once

// Where the node rows stand, by real row, and the node each one stands inside, so that the nodes
// covering a row are found by climbing from node to node, not from row to row: a group of
// 100,000 rows costs its depth, not its rows.
//
// The index is a hint, never the truth: whoever reads it checks each node it names against the
// grid (a node graphic at that real row) and the count it finds against the covered row's node
// level, and builds it again from the rows when they disagree. Rows opened, removed and moved
// shift the places of the nodes after them (a tree of shifts over the nodes, so that one shift
// costs O(log n) whatever the grid's size); a change it is not told of only costs a rebuild.

#include "platform/rtl/Types.h"

#include <algorithm>
#include <utility>
#include <vector>

class TNodeRowIndex {
public:
    bool Built() const { return FBuilt; }
    // Forgets every node; the next reader builds the index again.
    void Clear()
    {
        FBuilt = false;
        FWalked = 0;
        FRow.clear();
        FParent.clear();
        FTree.clear();
    }
    // Rows: the real rows of the nodes (ascending); Ends: the first real row after each one's
    // span. A node's parent is the nearest node before it whose span has not ended at its row.
    void Build(std::vector<Integer> Rows, const std::vector<Integer>& Ends)
    {
        FRow = std::move(Rows);
        FParent.assign(FRow.size(), -1);
        FTree.assign(FRow.size() + 1, 0);
        std::vector<Integer> Open;
        for (size_t I = 0; I < FRow.size(); ++I) {
            while (!Open.empty() && Ends[static_cast<size_t>(Open.back())] <= FRow[I])
                Open.pop_back();
            FParent[I] = Open.empty() ? -1 : Open.back();
            Open.push_back(static_cast<Integer>(I));
        }
        FBuilt = true;
        FGaveUp = false;
        FWalked = 0;
    }
    Integer Count() const { return static_cast<Integer>(FRow.size()); }
    // The real row of node I (0 <= I < Count).
    Integer RowAt(Integer I) const
    {
        Integer S = FRow[static_cast<size_t>(I)];
        for (size_t J = static_cast<size_t>(I) + 1; J > 0; J -= J & (~J + 1))
            S += FTree[J];
        return S;
    }
    // The node node I stands inside, -1 for none; always a node before it.
    Integer Parent(Integer I) const { return FParent[static_cast<size_t>(I)]; }
    // The first node at real row R or after it (Count when there is none).
    Integer FirstFrom(Integer R) const
    {
        Integer Lo = 0, Hi = Count();
        while (Lo < Hi) {
            const Integer Mid = Lo + (Hi - Lo) / 2;
            if (RowAt(Mid) < R)
                Lo = Mid + 1;
            else
                Hi = Mid;
        }
        return Lo;
    }
    // Whether a node stands at real row R.
    bool Has(Integer R) const
    {
        const Integer I = FirstFrom(R);
        return I < Count() && RowAt(I) == R;
    }
    // The node at real row R (if any) is gone: the nodes it stood inside take its own ones in.
    void Erase(Integer R)
    {
        const Integer I = FirstFrom(R);
        if (I >= Count() || RowAt(I) != R)
            return;
        // Every node's row with the shifts taken in (a prefix of the tree is the one before it
        // less the lowest bit, plus the entry), then the tree starts again from nothing.
        std::vector<Integer> Sum(FTree.size(), 0);
        for (size_t J = 1; J < FTree.size(); ++J)
            Sum[J] = FTree[J] + Sum[J - (J & (~J + 1))];
        const Integer Up = FParent[static_cast<size_t>(I)];
        for (Integer K = 0; K < Count(); ++K) {
            const size_t S = static_cast<size_t>(K);
            FRow[S] += Sum[S + 1];
            Integer& P = FParent[S];
            P = P == I ? Up : P > I ? P - 1 : P;
        }
        FRow.erase(FRow.begin() + I);
        FParent.erase(FParent.begin() + I);
        FTree.assign(FRow.size() + 1, 0);
    }
    // Every node at real rows Lo .. Hi moves Delta rows.
    void Shift(Integer Lo, Integer Hi, Integer Delta)
    {
        if (!FBuilt || Delta == 0 || Hi < Lo)
            return;
        const Integer A = FirstFrom(Lo), B = FirstFrom(Hi + 1);
        if (A >= B)
            return;
        Add(A, Delta);
        Add(B, -Delta);
    }
    // The index said something the grid does not hold right after it was built from it (nodes
    // overlapping without nesting, say): it is left alone while the grid has Nodes nodes.
    void GiveUp(Integer Nodes)
    {
        FGaveUp = true;
        FGaveUpAt = Nodes;
    }
    bool GivenUp(Integer Nodes) const { return FGaveUp && FGaveUpAt == Nodes; }
    // Rows walked up one by one while the index was not built: once they come to a quarter of
    // the grid's rows, the next reader builds it (a grid whose nodes are all small never pays
    // for it).
    void Walked(Integer Rows) { FWalked += Rows; }

    // The Want nodes covering real row Row (its node level), outermost first, into Found, in a
    // grid of Total rows and Nodes nodes. NodeAt(R): the node graphic at real row R (its span in
    // CellIndex), or null; Rebuild(): builds the index from the grid's rows. The nearest node at
    // or before the row is looked at first; every node covering the row is that one or one it
    // stands inside (nodes nest), so the climb goes from each node to its parent. Each node named
    // is checked against the grid, and those found must be all the row's level counts. False,
    // with Found empty, when the caller is to walk the rows up instead (and tell Walked): the
    // index is not built and the rows walked so far cost less than building it, or it named
    // nodes the grid does not hold (it is dropped; one that fails as soon as it is built is left
    // alone while the grid keeps its count of nodes).
    template <class TGraphic, class FNodeAt, class FRebuild>
    bool Covering(Integer Row, Integer Want, Integer Total, Integer Nodes,
                  std::vector<std::pair<Integer, TGraphic*>>& Found, FNodeAt NodeAt, FRebuild Rebuild)
    {
        if (GivenUp(Nodes))
            return false;
        for (;;) {
            const bool Fresh = !FBuilt;
            if (Fresh && FWalked < Total / 4)
                return false;
            if (Fresh)
                Rebuild();
            Found.clear();
            bool Sound = true;
            Integer Prev = Row + 1;
            for (Integer I = FirstFrom(Row + 1) - 1; I >= 0 && static_cast<Integer>(Found.size()) < Want;
                 I = Parent(I)) {
                const Integer R = RowAt(I);
                TGraphic* G = R >= 0 && R < Prev ? NodeAt(R) : nullptr;
                if (!G) {
                    Sound = false;
                    break;
                }
                Prev = R;
                if (R + G->CellIndex > Row)
                    Found.emplace_back(R, G);
            }
            if (Sound && static_cast<Integer>(Found.size()) == Want) {
                std::reverse(Found.begin(), Found.end());
                return true;
            }
            Found.clear();
            if (Fresh) {
                GiveUp(Nodes);
                return false;
            }
            Clear();
        }
    }

private:
    // Delta added to the places of nodes I and after.
    void Add(Integer I, Integer Delta)
    {
        for (size_t J = static_cast<size_t>(I) + 1; J < FTree.size(); J += J & (~J + 1))
            FTree[J] += Delta;
    }
    bool FBuilt = false;
    bool FGaveUp = false;
    Integer FGaveUpAt = 0;
    Int64 FWalked = 0;
    std::vector<Integer> FRow;    // each node's real row when the index was built
    std::vector<Integer> FParent; // the node each one stands inside, -1 for none
    std::vector<Integer> FTree;   // shifts since (1-based tree over the nodes; entry 0 unused)
};
