#include "RudUvud/xlsadapter/XlsFile.h"

#include "RudUvud/xlsadapter/XlsCellValues.h"
#include "RudUvud/xlsadapter/XlsFileArgs.h"
#include "RudUvud/xlsadapter/XlsMessages.h"
#include "RudUvud/xlsadapter/XlsWorkbook.h"

// The xls file's structural edits: sheets, rows and columns inserted, copied and deleted.

using namespace zivXlsMessages;

void TXLSFile::DeleteSheet(Integer Count)
{
    TWorkbook& B = Book();
    CheckArg(Count, "Count", 0, B.SheetCount());
    if (B.SheetCount() <= Count)
        XlsError(ErrNoSheetVisible);
    // The sheets deleted start at the active one, which must be there.
    if (FActiveSheet < 1 || FActiveSheet > B.SheetCount())
        XlsError(ErrInvalidSheetNo, {Int64(FActiveSheet), Int64(1), Int64(B.SheetCount())});
    // The sheets deleted are the active one and those after it: no more than there are.
    CheckArg(Count, "Count", 0, B.SheetCount() - FActiveSheet + 1);
    FCellValues.reset();
    B.DeleteSheets(FActiveSheet - 1, Count);
    if (FActiveSheet > B.SheetCount())
        FActiveSheet = B.SheetCount();
    FRowPictures.reset();
    FInvalidateFormulas = true;
}

void TXLSFile::InsertAndCopySheets(Integer CopyFrom, Integer InsertBefore, Integer Count)
{
    CheckArg(Count, "Count", 0, 65535);
    FCellValues.reset();
    Book().InsertSheets(CopyFrom < 1 ? -1 : CopyFrom - 1, InsertBefore - 1, Count);
    FInvalidateFormulas = true;
}

void TXLSFile::ClearSheet()
{
    TWorkSheet* WS = WrittenWorkSheet();
    if (!WS)
        return;
    WS->ClearValues();
    // A hidden sheet is not selected: a workbook opening on it would not save.
    TWorkbook& B = Book();
    if (FActiveSheet - 1 < B.Globals().GetSheetCount() &&
        B.Globals().GetSheetVisible(FActiveSheet - 1) == sv_Visible)
        SelectSheet(FActiveSheet);
    FRowPictures.reset();
    CellsChanged();
}

void TXLSFile::InsertAndCopyRows(Integer FirstRow, Integer LastRow, Integer DestRow, Integer Count,
                                 bool OnlyFormulas)
{
    Book().InsertAndCopyRowsAndCols(FActiveSheet - 1, FirstRow - 1, LastRow - 1, DestRow - 1, Count, 0, 0, 0,
                                    0, OnlyFormulas);
    FRowPictures.reset();
    FInvalidateFormulas = true;
}

void TXLSFile::InsertAndCopyCols(Integer FirstCol, Integer LastCol, Integer DestCol, Integer Count,
                                 bool OnlyFormulas)
{
    Book().InsertAndCopyRowsAndCols(FActiveSheet - 1, 0, 0, 0, 0, FirstCol - 1, LastCol - 1, DestCol - 1,
                                    Count, OnlyFormulas);
    FRowPictures.reset();
    FInvalidateFormulas = true;
}

void TXLSFile::DeleteRows(Integer Row, Integer Count)
{
    CheckRow(Row);
    // The file's count is 16 bits: every row from the first but the last at most.
    CheckArg(Count, "Count", 0, std::min(65537 - Row, 65535));
    Book().DeleteRowsAndCols(FActiveSheet - 1, static_cast<Word>(Row - 1), static_cast<Word>(Count), 0, 0);
    FRowPictures.reset();
    FInvalidateFormulas = true;
}

void TXLSFile::DeleteCols(Integer Col, Integer Count)
{
    CheckCol(Col);
    CheckArg(Count, "Count", 0, 257 - Col);
    Book().DeleteRowsAndCols(FActiveSheet - 1, 0, 0, static_cast<Word>(Col - 1), static_cast<Word>(Count));
    FRowPictures.reset();
    FInvalidateFormulas = true;
}
