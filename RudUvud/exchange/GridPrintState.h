#pragma once

// State of the grid's own printing that lives between print runs: the range and page being
// printed, the column widths and positions of the last layout, the fit scale applied to fonts
// and the pages a drawing pass paints. Held in the exchange block (FXchg.Print).

#include "platform/forms/Grids.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// The extents of printed cells measured during one print or preview call, by real column and
// row, each at the font height it was measured at: the counting pass, the drawing pass and every
// fitting step then measure a cell's text once per font height. Kept only for that one call, so
// a cell changed between two calls is measured again.
struct TPrintMeasureCell {
    bool Known = false;   // FontSize and Html are set
    bool Html = false;    // mini-HTML text, measured at a point size
    Integer FontSize = 0; // the cell's print font size in points
    Integer Count = 0;
    std::array<Integer, 4> Keys{}; // the font height (points for mini-HTML) of each extent
    std::array<TPoint, 4> Sizes{};
};
// By column, then by pages of rows made as they are first used: every cell of a print is looked
// up several times a pass, and a range at the end of a long grid takes only its own pages.
struct TPrintMeasures {
    static constexpr std::size_t PageRows = 1024;
    using TPage = std::array<TPrintMeasureCell, PageRows>;
    std::vector<std::vector<std::unique_ptr<TPage>>> Cells;
    std::unordered_map<std::uint64_t, TPrintMeasureCell> Outside; // negative indexes
    TPrintMeasureCell& At(Integer RealCol, Integer Row)
    {
        if (RealCol < 0 || Row < 0)
            return Outside[(std::uint64_t(std::uint32_t(RealCol)) << 32) | std::uint32_t(Row)];
        const std::size_t C = std::uint32_t(RealCol), R = std::uint32_t(Row), P = R / PageRows;
        if (C >= Cells.size())
            Cells.resize(C + 1);
        std::vector<std::unique_ptr<TPage>>& Pages = Cells[C];
        if (P >= Pages.size())
            Pages.resize(P + 1);
        if (!Pages[P])
            Pages[P] = std::make_unique<TPage>();
        return (*Pages[P])[R % PageRows];
    }
};

struct TGridPrintState {
    TGridRect PrintRange{0, 0, -1, -1}; // FPrintRange: display columns and rows
    TRect PageRect{};                   // FPrintPageRect
    // FPrintColWidths and FPrintColPos, indexed by display column; sized for the range (one entry
    // past its last column), so any column count is laid out safely.
    std::vector<Integer> ColWidths;
    std::vector<Integer> ColPos;
    double FontScale = 1.0; // FPrintFontScale
    Integer PageFrom = 1;   // FPrintPageFrom
    Integer PageTo = 1;     // FPrintPageTo
    Integer PageCount = 0;  // PrintPageCount
    bool SkipPageCount = false;
    bool RotateByOrientation = false; // PrintRotateByOrientation
    // The measurements of the print or preview call under way (none between calls).
    TPrintMeasures* Measures = nullptr;
};
