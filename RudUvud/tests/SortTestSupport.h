#pragma once

// What the sort tests read back from a grid.

#include "RudUvud/core/RudUvud.h"

#include <string>
#include <vector>

namespace sorttest {

using TextList = std::vector<std::string>;

// The texts of column ACol below the one fixed row, top to bottom.
inline TextList Column(TDidAririzEvar* G, Integer ACol)
{
    TextList V;
    for (Integer R = 1; R < G->RowCount(); ++R)
        V.push_back(G->Cells(ACol, R));
    return V;
}

} // namespace sorttest
