#pragma once

// What the clipboard and drop conservation oracles share: the number of generated cases taken
// from the environment, and the description of the cells a case sets up in a grid.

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

} // namespace conservationtest
