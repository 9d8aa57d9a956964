#pragma once

// What the clipboard and drop conservation oracles share: the number of generated cases taken
// from the environment, a case's grid, and the description of the cells a case sets up in it.

#include "RudUvud/core/RudUvud.h"

#include <cstdlib>
#include <optional>
#include <ostream>
#include <vector>

namespace conservationtest {

// The number in the environment variable Name, or Default when it is unset or empty.
inline unsigned EnvNumber(const char* Name, unsigned Default)
{
    const char* V = std::getenv(Name);
    return V && *V ? static_cast<unsigned>(std::strtoul(V, nullptr, 10)) : Default;
}

// The hidden columns and rows, the merged block and the protected cells of a grid's set-up.
inline void DescribeCells(std::ostream& S, const std::vector<Integer>& HiddenCols,
                          const std::vector<Integer>& HiddenRows, const std::optional<TPoint>& Merge,
                          const std::vector<TPoint>& ReadOnly, const std::vector<TPoint>& Locked)
{
    for (Integer C : HiddenCols)
        S << " hidden col " << C;
    for (Integer R : HiddenRows)
        S << " hidden row " << R;
    if (Merge)
        S << " merged at " << Merge->X << "," << Merge->Y;
    for (const TPoint& P : ReadOnly)
        S << " read-only " << P.X << "," << P.Y;
    for (const TPoint& P : Locked)
        S << " locked " << P.X << "," << P.Y;
}

// A grid of a set-up on Form at Left, painting held off by the update lock, with Cols real
// columns, Rows rows and FixedCols fixed columns on the left.
template <class TGrid>
TGrid* NewGrid(TForm* Form, Integer Left, Integer Cols, Integer Rows, Integer FixedCols)
{
    auto* G = New<TGrid>(Form);
    G->SetParent(Form);
    G->BeginUpdate();
    G->SetBounds(Left, 0, 380, 300);
    G->SetDefaultColWidth(40);
    G->SetDefaultRowHeight(20);
    G->SetColCount(Cols);
    G->SetRowCount(Rows);
    G->SetFixedCols(FixedCols);
    return G;
}

} // namespace conservationtest
