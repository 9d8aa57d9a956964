#pragma once

// The HTML table a grid writes, checked against what the grid shows: each row covers every
// column written once, counting the cells that blocks from the rows above reach into, and each
// cell stands for the shown block at its place, spans its shown columns and rows (of a block
// reaching out of fixed cells the table leaves out, those in the table) and holds the text the
// block shows.

#include "RudUvud/core/RudUvud.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace htmltabletest {

// What differs, one clause a fault; empty when the table is the shown grid.
inline std::string Faults(TDidAririzEvar* G)
{
    AnsiString Html;
    G->SaveToHTMLString("", Html);
    const Integer FC = G->IncludeFixedCells() ? 0 : G->FixedCols();
    const Integer FR = G->IncludeFixedCells() ? 0 : G->FixedRows();
    const std::size_t Cols = static_cast<std::size_t>(std::max<Integer>(0, G->ColCount() - FC));
    const std::size_t Rows = static_cast<std::size_t>(std::max<Integer>(0, G->RowCount() - FR));
    std::vector<std::vector<char>> Taken(Rows, std::vector<char>(Cols));
    std::ostringstream Out;
    std::istringstream In(Html);
    std::size_t Row = 0, Col = 0;
    bool InRow = false;
    for (std::string Line; std::getline(In, Line);) {
        if (Line.rfind("<TR>", 0) == 0) {
            if (InRow)
                ++Row;
            InRow = true;
            Col = 0;
        }
        if (Line.rfind("<TD", 0) != 0 || !InRow || Row >= Rows)
            continue;
        const std::size_t Close = Line.find('>');
        auto Number = [&](const char* Name) {
            const std::size_t At = Line.find(Name);
            return At == std::string::npos || At > Close ? 1 : std::stoi(Line.substr(At + std::strlen(Name)));
        };
        const std::size_t W = static_cast<std::size_t>(Number("COLSPAN=\""));
        const std::size_t H = static_cast<std::size_t>(Number("ROWSPAN=\""));
        while (Col < Cols && Taken[Row][Col])
            ++Col;
        if (Col + W > Cols) {
            Out << "row " << Row << " runs past the last column; ";
            continue;
        }
        const Integer D = FC + static_cast<Integer>(Col), R = FR + static_cast<Integer>(Row);
        // A block reaching out of the fixed cells the table leaves out stands there as its part
        // in the table.
        TGridRect B = G->ShownBlock(D, R);
        B.Left = std::max(B.Left, FC);
        B.Top = std::max(B.Top, FR);
        if (B.Left != D || B.Top != R || B.Right - B.Left + 1 != static_cast<Integer>(W) ||
            std::min(B.Bottom, G->RowCount() - 1) - B.Top + 1 != static_cast<Integer>(H))
            Out << "the cell at " << D << "," << R << " spans " << W << "x" << H << ", shown as "
                << B.Right - B.Left + 1 << "x" << B.Bottom - B.Top + 1 << "; ";
        const std::string Inner = Line.substr(Close + 1, Line.rfind("</td>") - Close - 1);
        const std::string Want = G->GetCellEx(G->RealColIndex(D), R);
        if (Inner != (Want.empty() ? "&nbsp;" : Want))
            Out << "the cell at " << D << "," << R << " holds \"" << Inner << "\", shown \"" << Want
                << "\"; ";
        for (std::size_t Y = Row; Y < Row + H && Y < Rows; ++Y)
            for (std::size_t X = Col; X < Col + W; ++X) {
                if (Taken[Y][X])
                    Out << "row " << Y << " column " << X << " twice; ";
                Taken[Y][X] = 1;
            }
        Col += W;
    }
    for (std::size_t Y = 0; Y < Rows; ++Y)
        for (std::size_t X = 0; X < Cols; ++X)
            if (!Taken[Y][X])
                Out << "row " << Y << " column " << X << " has no cell; ";
    return Out.str();
}

} // namespace htmltabletest
