// The cost accounts of the picture readers (see ImageFiles.h).

#include "platform/win/Dib.h"
#include "platform/win/ImageFiles.h"

#include <algorithm>

namespace {

thread_local PictureMeter* CurrentMeter = nullptr;

// A cell of up to this side gets the least budget.
constexpr std::int64_t LeastBudgetSide = 128;
// Work for each pixel of the cell: at 128 x 128 some 8 million units, the JPEG blocks of ten
// scans over a photo of 30 megapixels (two thirds of a second at most on an ordinary machine).
constexpr std::int64_t CellWorkPerPixel = 512;
// Bytes held for each pixel of the cell: at 128 x 128, 128 MB, the coefficients of a progressive
// photo of 30 megapixels (colour sampled 4:2:2 or less) and its rows decoded.
constexpr std::int64_t CellBytesPerPixel = 8192;
// A picture read at full size: its blocks (of three colour planes) visited this many times.
constexpr std::int64_t FullVisitsPerBlock = 24 * 3;
constexpr std::int64_t FullLeastWork = 4096;

std::int64_t Add(std::int64_t a, std::int64_t b)
{
    return b > INT64_MAX - a ? INT64_MAX : a + b;
}

} // namespace

PictureBudget CellPictureBudget(int fitWidth, int fitHeight)
{
    const std::int64_t side =
        std::clamp<std::int64_t>(std::max(fitWidth, fitHeight), LeastBudgetSide, gdi::MaxDibSide);
    PictureBudget b;
    b.Work = side * side * CellWorkPerPixel;
    b.Bytes = side * side * CellBytesPerPixel;
    return b;
}

PictureBudget FullPictureBudget(std::int64_t width, std::int64_t height)
{
    width = std::clamp<std::int64_t>(width, 1, gdi::MaxDibSide);
    height = std::clamp<std::int64_t>(height, 1, gdi::MaxDibSide);
    const std::int64_t blocks = ((width + 7) / 8) * ((height + 7) / 8);
    PictureBudget b;
    b.Work = FullLeastWork + blocks * FullVisitsPerBlock;
    // The pixels twice (decoded and converted), a JPEG's coefficients of three planes, and room
    // for the decoders' own tables.
    b.Bytes = (std::int64_t(1) << 20) + width * height * 8 + blocks * 3 * 128;
    return b;
}

PictureBudget FullJpegBudget(std::int64_t width, std::int64_t height)
{
    PictureBudget b = FullPictureBudget(width, height);
    b.Work = std::max(b.Work, CellPictureBudget(0, 0).Work);
    return b;
}

PictureMeter::PictureMeter(const PictureBudget& budget) : FBudget(budget), FOuter(CurrentMeter)
{
    CurrentMeter = this;
    // A read inside another may spend only what the outer one has left.
    if (FOuter) {
        PictureBudget left;
        if (FOuter->FBudget.Work > 0)
            left.Work = std::max<std::int64_t>(FOuter->FBudget.Work - FOuter->FWork, 1);
        if (FOuter->FBudget.Bytes > 0)
            left.Bytes = std::max<std::int64_t>(FOuter->FBudget.Bytes - FOuter->FBytes, 1);
        Narrow(left);
    }
}

PictureMeter::~PictureMeter()
{
    CurrentMeter = FOuter;
    // A read inside another (an icon's image in the icon) counts as part of the outer one.
    if (FOuter) {
        FOuter->FRefused = FOuter->FRefused || FRefused;
        FOuter->Charge(FWork);
        FOuter->Hold(FBytes);
        return;
    }
    PictureTally& tally = PictureReaderTally();
    ++tally.Reads;
    tally.Work = Add(tally.Work, FWork);
    tally.MostWork = std::max(tally.MostWork, FWork);
    tally.MostBytes = std::max(tally.MostBytes, FBytes);
    if (FRefused)
        ++tally.Refused;
}

// Work and bytes past the budget are refused before they are spent: what the account shows was
// done.
bool PictureMeter::Charge(std::int64_t work)
{
    const std::int64_t after = Add(FWork, std::max<std::int64_t>(work, 0));
    if (FRefused || (FBudget.Work > 0 && after > FBudget.Work))
        FRefused = true;
    else
        FWork = after;
    return !FRefused;
}

bool PictureMeter::Affords(std::int64_t work)
{
    if (FBudget.Work > 0 && Add(FWork, std::max<std::int64_t>(work, 0)) > FBudget.Work)
        FRefused = true;
    return !FRefused;
}

bool PictureMeter::Hold(std::int64_t bytes)
{
    const std::int64_t after = Add(FBytes, std::max<std::int64_t>(bytes, 0));
    if (FRefused || (FBudget.Bytes > 0 && after > FBudget.Bytes))
        FRefused = true;
    else
        FBytes = after;
    return !FRefused;
}

void PictureMeter::Spend(std::int64_t work, const char* what)
{
    if (!Charge(work))
        throw EInvalidGraphic(std::string(what) + ": the picture costs more than it may be read for");
}

void PictureMeter::Keep(std::int64_t bytes, const char* what)
{
    if (!Hold(bytes))
        throw EInvalidGraphic(std::string(what) + ": the picture needs more memory than it may be read with");
}

void PictureMeter::Narrow(const PictureBudget& other)
{
    auto tighter = [](std::int64_t a, std::int64_t b) { return a <= 0 ? b : b <= 0 ? a : std::min(a, b); };
    FBudget.Work = tighter(FBudget.Work, other.Work);
    FBudget.Bytes = tighter(FBudget.Bytes, other.Bytes);
}

PictureMeter* PictureMeter::Current()
{
    return CurrentMeter;
}

PictureTally& PictureReaderTally()
{
    thread_local PictureTally tally;
    return tally;
}
