#pragma once

// The rows of the grid the bridge's sheet holds, shown for as long as the export writes them or
// the import reads them: the grid is plain by then (its grouping taken off), and every real row
// but those a filter hides stands on a display row of its own, in the order of the real rows, so
// that sheet row and grid row pair up the same way both ways. Rows under contracted nodes are
// opened (inner nodes contract again first when this goes), rows hidden by hand are shown and
// hidden again after; rows a node contracted before the filter was set that the filter refuses are
// hidden in a level of their own, as every filtered row is.

#include "RudUvud/core/RudUvud.h"
#include "platform/rtl/Guards.h"

#include <algorithm>
#include <functional>
#include <vector>

class TSheetRows {
public:
    explicit TSheetRows(TDidAririzEvar* G) : FGrid(G)
    {
        std::vector<char> ShownBefore(static_cast<size_t>(G->TotalRowCount()), 0); // by real row
        for (Integer q = 0; q < G->RowCount(); ++q) {
            if (G->IsNode(q) && G->GetNodeState(q))
                FContracted.push_back(G->RealRowIndex(q));
            if (const Integer Real = G->RealRowIndex(q); Real >= 0 && Real < Integer(ShownBefore.size()))
                ShownBefore[static_cast<size_t>(Real)] = 1;
        }
        if (!FContracted.empty())
            G->ExpandAll();
        for (const TGridItem& E : G->HiddenRowStore())
            if (E.Level == HandHideLevel)
                FHandHidden.push_back(E.Idx);
        for (auto It = FHandHidden.rbegin(); It != FHandHidden.rend(); ++It)
            G->UnHideRow(*It);
        if (FContracted.empty() || !G->FilterActive())
            return;
        std::vector<Integer> Refused; // display rows
        for (Integer q = G->HeaderRowCount(); q < G->RowCount() - G->FixedFooters(); ++q) {
            const Integer Real = G->RealRowIndex(q);
            const bool Hand = std::binary_search(FHandHidden.begin(), FHandHidden.end(), Real);
            if (Real >= 0 && Real < Integer(ShownBefore.size()) && !ShownBefore[static_cast<size_t>(Real)] &&
                !Hand && !G->MatchFilter(q))
                Refused.push_back(q);
        }
        if (!Refused.empty()) {
            G->HideRowList(Refused);
            FRefiltered = true;
        }
    }
    TSheetRows(const TSheetRows&) = delete;
    TSheetRows& operator=(const TSheetRows&) = delete;

    // The real rows of the nodes opened, and of the rows hidden by hand (ascending).
    const std::vector<Integer>& Contracted() const { return FContracted; }
    const std::vector<Integer>& HandHidden() const { return FHandHidden; }

private:
    void PutBack()
    {
        if (FRefiltered)
            FGrid->RemoveLastHideLevel();
        // A read may have left fewer rows than there were.
        for (const Integer Real : FHandHidden)
            if (Real < FGrid->TotalRowCount())
                FGrid->HideRow(Real);
        for (auto It = FContracted.rbegin(); It != FContracted.rend(); ++It)
            if (*It < FGrid->TotalRowCount())
                FGrid->ContractNode(*It);
    }

    TDidAririzEvar* FGrid;
    std::vector<Integer> FContracted, FHandHidden;
    bool FRefiltered = false;
    // Last: the grid is put back on every way out, a failure half-way through opening it included.
    TScopeExit<std::function<void()>> FPuttingBack{[this] { PutBack(); }};
};
