// The cost accounts of the picture readers (see ImageFiles.h).

#include "platform/win/Dib.h"
#include "platform/win/ImageFiles.h"
#include "platform/win/MetafilePrice.h"

#include <algorithm>
#include <cmath>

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

namespace {

// A metafile may paint its frame this many times over (an ordinary picture paints most pixels
// once or twice).
constexpr std::int64_t MetafileFramePaints = 10;
constexpr std::int64_t MetafileLeastWork = 4096;
// A wide pen draws a join at each vertex of a line and a cap at each end: a disc of up to 64
// edges (two triangles for a mitre) among the line's other edges, each of which the scan converter
// visits on every row it crosses, with every other edge of the line crossing that row, so a join
// costs more the more joins its line has. Measured on the slowest path (BM_MetafileDrawPrice:
// lines of 2 to 10,000 vertices, every join on the same rows, pens of 2 to 256 pixels), a join
// costs 0.9 to 96 us, 13 to 1,250 units of what filling the frame costs: priced for each edge of
// its disc (and four more for the segment's) at 4 units in a short line, growing to 24 in a line
// of a thousand vertices or more, and two for each pixel of the pen's width: at or above what was
// measured for every pen and length, with room for a busy machine's spread.
double JoinWork(double pen, std::size_t vertices)
{
    if (pen <= 1)
        return 0;
    const double discEdges = std::clamp(pen * 2, 8.0, 64.0);
    const double crowding = std::min(1.0, double(vertices) / 1000);
    return (discEdges + 4) * (4 + 20 * crowding) + 2 * pen;
}
// The scan converter visits each edge of a filled outline on every row it spans, so an outline
// of many edges crossing the same rows costs far more than its bounding box: four such visits
// make a unit.
constexpr double EdgeRowsPerWork = 4;

} // namespace

PictureBudget MetafileBudget(int width, int height)
{
    PictureBudget budget;
    budget.Work =
        MetafileLeastWork + std::int64_t(std::max(width, 1)) * std::max(height, 1) / 64 * MetafileFramePaints;
    return budget;
}

void MetafilePrice::Shape(double pen, double l, double t, double r, double b)
{
    const double x1 = std::clamp(std::min(l, r) - pen, 0.0, double(Width));
    const double x2 = std::clamp(std::max(l, r) + pen, 0.0, double(Width));
    const double y1 = std::clamp(std::min(t, b) - pen, 0.0, double(Height));
    const double y2 = std::clamp(std::max(t, b) + pen, 0.0, double(Height));
    Work = Add(Work, std::int64_t((x2 - x1) * (y2 - y1) / 64) + 1);
}

void MetafilePrice::Stroke(double pen, double x1, double y1, double x2, double y2, std::size_t vertices)
{
    const double length = std::min(std::hypot(x2 - x1, y2 - y1), double(Width) + double(Height));
    Work = Add(Work, std::int64_t(length * (pen + 2) / 64 + JoinWork(pen, vertices)) + 1);
}

void MetafilePrice::Line(double pen, double x1, double y1, double x2, double y2)
{
    Stroke(pen, x1, y1, x2, y2, 2);
    Work = Add(Work, std::int64_t(JoinWork(pen, 2)));
}

void MetafilePrice::Points(const POINT* pts, std::size_t count, double pen, bool filled)
{
    if (count == 0)
        return;
    // Each segment with the join at its end, the closing one of an outline too; a line's cap at
    // its start.
    Work = Add(Work, std::int64_t(count / 8));
    for (std::size_t i = 1; i < count; ++i)
        Stroke(pen, pts[i - 1].X, pts[i - 1].Y, pts[i].X, pts[i].Y, count);
    if (filled)
        Stroke(pen, pts[count - 1].X, pts[count - 1].Y, pts[0].X, pts[0].Y, count);
    else
        Work = Add(Work, std::int64_t(JoinWork(pen, count)));
    if (!filled)
        return;
    // Each edge (the closing one too) on the rows of the frame it spans.
    double edgeRows = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const POINT& a = pts[i];
        const POINT& z = pts[(i + 1) % count];
        const double y1 = std::clamp<double>(std::min(a.Y, z.Y), 0, Height);
        const double y2 = std::clamp<double>(std::max(a.Y, z.Y), 0, Height);
        edgeRows += y2 - y1 + 1;
    }
    Work = Add(Work, std::int64_t(edgeRows / EdgeRowsPerWork));
    LONG l = pts[0].X, r = l, t = pts[0].Y, b = t;
    for (std::size_t i = 0; i < count; ++i) {
        l = std::min(l, pts[i].X);
        r = std::max(r, pts[i].X);
        t = std::min(t, pts[i].Y);
        b = std::max(b, pts[i].Y);
    }
    Shape(pen, l, t, r, b);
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
