// Any bytes given to the JPEG reader either load or raise EInvalidGraphic.
// Read for a cell, it keeps within the cell's budget (PictureBudgetCheck.h), and no more than an
// eighth of the size its frame header gives where that eighth still covers the cell.

#include "PictureBudgetCheck.h"
#include "platform/win/ImageFiles.h"

#include <cstddef>
#include <cstdint>

namespace {

// The size the first frame header gives, read by walking the markers as a decoder does (bytes
// between markers skipped); 0 x 0 when there is none.
void FrameSize(const std::uint8_t* data, std::size_t size, int* width, int* height)
{
    *width = *height = 0;
    std::size_t pos = 2;
    while (pos + 1 < size) {
        if (data[pos] != 0xFF || data[pos + 1] == 0xFF || data[pos + 1] == 0) {
            ++pos;
            continue;
        }
        const std::uint8_t marker = data[pos + 1];
        if (marker == 0xD9 || marker == 0xDA || pos + 3 >= size)
            return;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            pos += 2;
            continue;
        }
        const std::size_t length = std::size_t(data[pos + 2]) << 8 | data[pos + 3];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (pos + 8 < size) {
                *height = data[pos + 5] << 8 | data[pos + 6];
                *width = data[pos + 7] << 8 | data[pos + 8];
            }
            return;
        }
        pos += 2 + length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        DeleteObject(LoadJpeg(data, size));
    } catch (const EInvalidGraphic&) {
    }
    int width = 0, height = 0;
    FrameSize(data, size, &width, &height);
    CheckWithinCellBudget(
        data, size, [&](int cell) { return LoadJpeg(data, size, cell, cell); }, (width + 7) / 8,
        (height + 7) / 8);
    return 0;
}
