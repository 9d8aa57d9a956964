// Any bytes given to the PNG reader either load or raise EInvalidGraphic.
// Read for a cell, it keeps within the cell's budget (PictureBudgetCheck.h).

#include "PictureBudgetCheck.h"
#include "platform/win/ImageFiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        DeleteObject(LoadPng(data, size));
    } catch (const EInvalidGraphic&) {
    }
    CheckWithinCellBudget(data, size, [&](int cell) { return LoadPng(data, size, cell, cell); });
    return 0;
}
