// Any bytes given as a metafile either load and play onto a small bitmap, or raise
// EInvalidGraphic; so do their beginnings read within a budget, as a thumbnail reads them.

#include "platform/win/Gdi.h"
#include "platform/win/ImageFiles.h"
#include "platform/win/Metafile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Fontconfig keeps its cached patterns through encoded offsets that the leak checker cannot
// follow; fonts loaded for the first time would otherwise look leaked.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

void Play(HENHMETAFILE picture)
{
    THandleOwner<GdiMetafile, DeleteEnhMetaFile> mf(picture);
    TOwnedDC dc(CreateCompatibleDC(nullptr));
    TOwnedBitmap bmp(CreateCompatibleBitmap(dc.get(), 48, 48));
    TSelectObject selected(dc.get(), bmp.get());
    RECT target{2, 2, 46, 46};
    PlayEnhMetaFile(dc.get(), mf.get(), &target);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    try {
        Play(SetEnhMetaFileBits(UINT(size), data));
    } catch (const EInvalidGraphic&) {
    }
    // A budget from the first byte, from a single record's worth to a few thousand, and only the
    // beginning of the file that budget may read.
    const std::int64_t budget = size ? std::int64_t(data[0]) * 16 + 1 : 1;
    const std::size_t prefix = std::min(size, MetafilePrefixBytes(budget));
    try {
        Play(SetEnhMetaFileBitsWithin(UINT(prefix), data, size, budget));
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}
