#pragma once

#include "RudUvud/xlsadapter/XlsMessages.h"

// A caller's row, column, count, level or index outside what the file can hold is refused before
// anything changes, never wrapped into the file's 8- and 16-bit fields: "The index "%d" of the
// property "%s" is not in the range %d-%d".
inline void CheckArg(Integer Value, const char* What, Integer Min, Integer Max)
{
    if (Value < Min || Value > Max)
        XlsError(zivXlsMessages::ErrXlsIndexOutBounds,
                 {Int64(Value), AnsiString(What), Int64(Min), Int64(Max)});
}

// A row of the sheet, from 1.
inline void CheckRow(Integer Row)
{
    CheckArg(Row, "Row", 1, 65536);
}

// A column of the sheet, from 1.
inline void CheckCol(Integer Col)
{
    CheckArg(Col, "Column", 1, 256);
}

// A range of cells of the sheet, from 1, its first row and column not past its last.
inline void CheckCellRange(Integer FirstRow, Integer FirstCol, Integer LastRow, Integer LastCol)
{
    CheckRow(FirstRow);
    CheckArg(LastRow, "Row", FirstRow, 65536);
    CheckCol(FirstCol);
    CheckArg(LastCol, "Column", FirstCol, 256);
}
