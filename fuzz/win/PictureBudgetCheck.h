#pragma once

// The invariant every picture reader keeps whatever it is given: read for a cell of 16 to 128
// pixels (chosen by the input's last byte), it spends no more work and holds no more bytes than
// that cell's budget, and what it keeps is no larger than asked (a JPEG's at its reduced size:
// an eighth of its own size at the least, which for a long narrow picture can still be far more
// than the cell; keptAtLeast gives that size, 0 x 0 where a reader keeps nothing larger).

#include "platform/win/ImageFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

template <typename Read>
void CheckWithinCellBudget(const std::uint8_t* data, std::size_t size, Read read, int keptAtLeastWidth = 0,
                           int keptAtLeastHeight = 0)
{
    const int cell = 16 + (size ? data[size - 1] % 113 : 0);
    const PictureBudget budget = CellPictureBudget(cell, cell);
    PictureReaderTally() = PictureTally{};
    try {
        HBITMAP bmp = read(cell);
        BITMAP info{};
        GetObject(bmp, sizeof info, &info);
        DeleteObject(bmp);
        if (info.bmWidth > 0 && std::min(info.bmWidth, info.bmHeight) > 2 * cell &&
            std::max(info.bmWidth, info.bmHeight) > 8 * cell &&
            (info.bmWidth > keptAtLeastWidth || info.bmHeight > keptAtLeastHeight))
            std::abort(); // kept larger than the cell needs
    } catch (const EInvalidGraphic&) {
    }
    const PictureTally& t = PictureReaderTally();
    if (t.MostWork > budget.Work || t.MostBytes > budget.Bytes)
        std::abort();
}
