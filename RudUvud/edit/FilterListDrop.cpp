// The list of filter values that drops down from a column header's filter glyph.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridFilterState.h"
#include "RudUvud/edit/GridEditState.h"
#include "RudUvud/edit/GridPaintState.h"
#include "RudUvud/exchange/GridSettings.h"

#include <algorithm>

void TDidAririzEvar::FilterGlyphRelease(Integer ACol, Integer ARow, Integer X, Integer Y)
{
    TDropList* L = FDropList;
    // A click on the glyph of the column whose list is open closes it, also when the press has
    // already closed it by taking the focus.
    const Integer Open = FFilt.FFilterColumn >= 0 ? FFilt.FFilterColumn : FEdit.Move.PressFilterColumn;
    FEdit.Move.PressFilterColumn = -1;
    const Integer RC = ACol >= 0 ? RealColIndex(ACol) : -1;
    const TRect R = ACol >= 0 && ARow >= 0 ? CellRect(ACol, ARow) : TRect{};
    if (ACol < 0 || ARow < 0 || ARow != FPaint.FilterDropDownRow || RC == Open || X <= R.Right - 16 ||
        Y >= R.Top + 19 || X >= R.Right - 3 || !GetFilter(RC)) {
        if (L->Visible())
            L->SetVisible(false);
        FFilt.FFilterColumn = -1;
        return;
    }
    // 1.
    FFilt.FFilterColumn = RC;
    TFilterDropDown* FD = FilterDropDown();
    L->SetColor(FD->Color);
    L->Font()->Assign(FD->Font());
    L->Canvas()->Font()->Assign(FD->Font());
    L->Items()->Clear();
    // 2. Each entry shows its name, the part before the first "=". The list's own canvas draws
    // only inside an item's drawing, so the names are measured on a canvas of the list's window.
    TControlCanvas Measure(L);
    Measure.Font()->Assign(FD->Font());
    Integer Max = 0;
    for (Integer I = 0; I < FFilterList->Count(); ++I) {
        const AnsiString S = FFilterList->Strings(I);
        const AnsiString Name = S.substr(0, S.find('='));
        L->Items()->Add(Name);
        Max = std::max(Max, Measure.TextWidth(Name) + 8);
    }
    L->SetItemIndex(0);
    // 3.
    Integer W = FD->Width, H = FD->Height;
    if (FD->AutoSize) {
        H = L->Items()->Count() * L->ItemHeight() + 2 * GetSystemMetrics(SM_CYEDGE);
        W = Max + 2 * GetSystemMetrics(SM_CXEDGE);
    }
    // 4.
    Integer Top = R.Top + 16, Left = R.Right - 16;
    if (FD->ColumnWidth) {
        W = R.Right - R.Left;
        Left = R.Left;
    }
    // 5. Kept inside the grid's right edge.
    if (Left + W > Width())
        Left = std::max(0, R.Right - W);
    L->SetBounds(Left, Top, W, H);
    // 6.
    L->SetParent(this);
    L->SetVisible(true);
    L->SetFocus();
}
