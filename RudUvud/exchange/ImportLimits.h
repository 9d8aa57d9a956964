#pragma once

// The largest grid a file import may make. A file's size bounds its cells, but not the grid it
// asks for: one line of ten million separators asks for ten million columns, and an empty line
// costs a file two bytes but the grid a row. The importers check their file against these limits
// before the grid changes and refuse it as a whole.

#include "RudUvud/core/GridTypes.h"

#include <cstddef>

namespace importlimits {

constexpr Integer MaxRows = 1048576;
constexpr Integer MaxCols = 16384;
// The most cells (rows times columns) and the most bytes of cell text one import may give a
// grid: a file of a few bytes can ask for every row and every column at once, a grid that no
// export could write.
constexpr Int64 MaxCells = Int64(1) << 24;
constexpr std::size_t MaxImportBytes = std::size_t(256) << 20;
// The most bytes of text a paste or a drop takes: more than any table a person copies, far less
// than what would exhaust memory.
constexpr std::size_t MaxTextBytes = std::size_t(32) << 20;

// Raises ERudUvudError "File <name> has too many rows (more than 1048576)" when Rows exceeds
// MaxRows, the same with "columns" and MaxCols for Cols, and "... too many cells (more than
// 16777216)" when Rows times Cols exceeds MaxCells.
void Check(const AnsiString& FileName, Integer Rows, Integer Cols);

// The same for data that is not a named file: raises ERudUvudError "<What> has too many rows
// (more than 1048576)", "... columns (more than 16384)" or "... cells (more than 16777216)", What
// being for example "The stream".
void CheckSize(const AnsiString& What, Int64 Rows, Int64 Cols);
// Raises ERudUvudError "<What> has too many cells (more than 16777216)" when Cells exceeds MaxCells.
void CheckCells(const AnsiString& What, Int64 Cells);
// Raises ERudUvudError "<What> is too large (more than 268435456 bytes)" when Bytes exceeds
// MaxImportBytes.
void CheckBytes(const AnsiString& What, Int64 Bytes);
// The same for a named file by its size on disk, before it is read (a file whose size cannot be
// read is left to the reader).
void CheckFileBytes(const AnsiString& FileName);

} // namespace importlimits
