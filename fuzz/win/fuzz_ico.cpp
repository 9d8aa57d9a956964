// Any bytes given to the ICO reader either load or raise EInvalidGraphic.
// Read for a cell, it keeps within the cell's budget (PictureBudgetCheck.h).

#include "PictureBudgetCheck.h"
#include "platform/win/ImageFiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        for (IconImage& image : LoadIco(data, size))
            DeleteObject(image.Image);
    } catch (const EInvalidGraphic&) {
    }
    CheckWithinCellBudget(data, size, [&](int cell) { return LoadIcoFit(data, size, cell, cell).Image; });
    return 0;
}
