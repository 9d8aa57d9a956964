// The cost accounts of the picture readers (see ImageFiles.h).

#include "platform/win/Dib.h"
#include "platform/win/ImageFiles.h"
#include "platform/win/MetafilePrice.h"

#include <algorithm>
#include <cmath>

namespace {

thread_local PictureMeter* CurrentMeter = nullptr;
thread_local std::uint64_t MetersMade = 0;

// A cell of up to this area (128 x 128) gets the least budget.
constexpr std::int64_t LeastBudgetArea = 128 * 128;
// What a picture shown in a cell may cost, however large the cell: some 8 million units, the JPEG
// blocks of ten scans over a photo of 30 megapixels, or a PNG of 4096 x 4096 (some 0.6 s at most
// on a machine at a load of 25, every format priced at about 75 ns a unit on its slowest path).
// A larger cell shows no more of the file's work: its picture is decoded at a size near the
// cell's (a JPEG at the least of its reduced sizes that covers the cell), and only what that
// output costs grows with the cell.
constexpr std::int64_t CellWork = LeastBudgetArea * 512;
// What a JPEG shown in a cell may cost, however large the cell: what one of 30 megapixels read
// whole may (its blocks visited as FullVisitsPerBlock says). A cell larger than an eighth of a
// progressive photo needs every coefficient of it, so the photo's scans are decoded nearly all
// whatever the cell's size: a camera's progressive photo of 24 megapixels, 4:2:2 or 4:4:4 at
// quality 95, is priced at 12 to 16 million units in any cell but the smallest. The decoder holds
// a JPEG besides to what an ordinary file of its own size costs (FullJpegBudget), so a small
// hostile file gets far less.
constexpr std::int64_t CellJpegWork = (std::int64_t(30'000'000) / 64) * 24 * 3;
// The output a cell's picture is decoded to, in pixels of the cell: a reduced size covering the
// cell is less than twice its sides. Whatever the cell, the least reduced size (an eighth of each
// side) of the largest picture there may be.
constexpr std::int64_t CellOutputPixels = 4;
constexpr std::int64_t LeastCellOutput = gdi::MaxDibPixels / 64;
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

bool PictureSizeFits(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= gdi::MaxDibSide && height <= gdi::MaxDibSide &&
           width * height <= gdi::MaxDibPixels;
}

PictureBudget CellPictureBudget(int fitWidth, int fitHeight)
{
    // The output and what is held by the cell's area: a wide, low cell (a grid row) shows no more
    // than a square of its area.
    const std::int64_t area = std::clamp<std::int64_t>(
        std::int64_t(std::clamp(fitWidth, 0, gdi::MaxDibSide)) * std::clamp(fitHeight, 0, gdi::MaxDibSide),
        LeastBudgetArea, gdi::MaxDibPixels);
    PictureBudget b;
    b.Work = CellWork + (std::max(area * CellOutputPixels, LeastCellOutput) * OutputPixelWork64 + 63) / 64;
    b.Bytes = area * CellBytesPerPixel;
    return b;
}

PictureBudget CellJpegBudget(int fitWidth, int fitHeight)
{
    PictureBudget b = CellPictureBudget(fitWidth, fitHeight);
    b.Work += CellJpegWork - CellWork;
    return b;
}

PictureBudget CellPicturesBudget(int fitWidth, int fitHeight)
{
    // All the pictures of a cell, however many it shows, share what the dearest may spend.
    return CellJpegBudget(fitWidth, fitHeight);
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
    // Its output stage besides, every pixel made at its full size.
    width = std::clamp<std::int64_t>(width, 1, gdi::MaxDibSide);
    height = std::clamp<std::int64_t>(height, 1, gdi::MaxDibSide);
    b.Work = std::max(b.Work + (width * height * OutputPixelWork64 + 63) / 64, CellPictureBudget(0, 0).Work);
    return b;
}

namespace {

// What a metafile may cost in its frame. An ordinary picture (a chart of ten thousand points, a map
// of hundreds of regions, a logo, labels, a gradient behind them) is drawn in every cell it is shown
// in, from 32 pixels up; a hostile one is refused before it holds the program up. Each play of a
// picture may spend a least work whatever its frame, some 3 to 6 ms at the 12 to 23 ns a unit
// measured (an ordinary picture's records cost about as much in a small cell as in a large one:
// what each record sets up does not shrink with the frame), and its frame's pixels painted 64
// times over, room for a gradient over the whole frame (24 units for 64 pixels) beside the other
// fills of the picture at any size. Every kind of record measured costs at most what the anchor
// does for each unit of its price (BM_MetafileDrawPrice), so a cell of 1,024 pixels, 1.3 million
// units, plays for some 30 ms at most, a frame of 2,000 x 2,000 pixels, 4.3 million, some 0.1 s:
// a hostile picture stops well within half a second of CPU in any cell, and in a larger frame (a
// printed page) within what painting its pixels a few dozen times takes.
constexpr std::int64_t MetafileFramePaints = 64;
constexpr std::int64_t MetafileLeastWork = std::int64_t(1) << 18;
// What a metafile's records may take in the file to be drawn into a frame, all of them together
// (a long drawing shows what its first records drew). What an ordinary drawing holds does not
// shrink with the frame it is shown in: a logo holds its photo whole whatever the size of the cell,
// so every frame reads a photo of 1,920 x 1,080 pixels at 32 bits (8.3 MB in one record) and
// 512 KB of other records beside it (a line of 64,000 points), and for each pixel of the frame a
// bitmap's of twice its side at 32 bits, more than the frame shows of any picture. A frame of 16
// pixels reads some 8.4 MB, one of 1,024 24.4 MB, so a picker's cell reads no file of the most a
// picture may take (32 MB) whole, however its records are cut; within that, a record is read only
// when what its kind and counts tell it costs to draw fits in what is left of the frame's price.
constexpr std::int64_t MetafileLeastReadBytes = std::int64_t(1920) * 1080 * 4 + (std::int64_t(512) << 10);
constexpr std::int64_t MetafileReadBytesPerPixel = 16;
// A wide pen draws a join at each vertex of a line and a cap at each end: a disc of up to 64
// edges (two triangles for a mitre) among the line's other edges, each of which the scan converter
// visits on every row it crosses, with every other edge of the line crossing that row, so a join
// costs more the more of the line's edges cross its rows (`crowd`: as many as the line has
// vertices when they all lie on the same rows, a few in the outline of an ellipse). Measured on the
// slowest path (BM_MetafileDrawPrice: lines of 2 to 10,000 vertices, every join on the same rows,
// pens of 2 to 256 pixels), a join costs 0.9 to 96 us: priced for each edge of its disc (and four
// more for the segment's) at 4 units in a short line, growing to 78 in a line crowded by a
// thousand edges or more, and 3 to 9 for each pixel of the pen's width, at or above what was
// measured for lines of 1,000 vertices and more (round joins of 16 to 64 pixels the closest). What
// the call drawing a short wide line costs besides its joins is its record's (DrawnRecordWork).
double JoinWork(double pen, double crowd)
{
    if (pen <= 1)
        return 0;
    const double discEdges = std::clamp(pen * 2, 8.0, 64.0);
    const double crowding = std::clamp(crowd / 1000, 0.0, 1.0);
    return (discEdges + 4) * (4 + 74 * crowding) + (3 + 6 * crowding) * pen;
}
// The scan converter visits each edge of a filled outline on every row it spans, keeping the
// crossings of each row in order, so an outline of many edges crossing the same rows costs far
// more than its bounding box: 10 to 13 ns such a visit, a unit each (BM_MetafileDrawPrice/5).
constexpr double EdgeRowsPerWork = 1;
// A thin pen paints each pixel it steps on straight onto the bitmap: some 4 ns a pixel in a
// zigzag of 10,000 edges across the frame, 8 ns in a line of one segment, a third to a half of
// 64 filled (BM_MetafileDrawPrice/4).
constexpr double ThinPaintedPixelWork = 0.6;
// Under a raster operation a pixel painted twice would tell, a line's pixels are gathered and
// sorted first, each painted once: each costs more the more the record gathers. Measured when
// every thin line's pixels were gathered into a region (BM_MetafileDrawPrice/3 and /4), a pixel
// cost 1.6 times 64 filled in a record of 511 pixels, 3.3 to 5 in one of 51,000, 10 to 14 in
// ones of half a million: priced at 2.2 units for each doubling of the record's pixels past
// 1,024, at least 2, a bound on gathering and sorting them.
double ThinPixelWork(double pixels, bool gathered)
{
    return gathered ? std::max(2.0, 2.2 * (std::log2(std::max(pixels, 1.0)) - 10)) : ThinPaintedPixelWork;
}
// A thin line steps through every pixel of a segment of up to this many steps, wherever it lies;
// a longer one only through those near the clip (see ThinSteps).
constexpr double ThinUnclippedSteps = 256;
// A gradient computes each pixel's colour on its own, a function call and a blend for each: 64
// such pixels cost 300 to 600 ns, some 20 times 64 filled (BM_MetafileDrawPrice/6), and each
// rectangle or triangle sets up its own painting, a region and a pass over the clip (0.3 to 0.5 us).
constexpr double GradientWorkPer64 = 24;
// A triangle's pixels weigh three vertices each, over half its box: 505 ns for every 64 pixels of
// the box.
constexpr double GradientTriangleWorkPer64 = 36;
constexpr double GradientPieceWork = 24;
// And each row of a piece its own pass: some 160 ns.
constexpr double GradientRowWork = 10;
// Each record that draws sets its drawing up whatever it paints (its pen or brush realised, its
// shape's regions made and clipped, the painting started), measured on pictures of thousands of
// such records played whole beside the anchor of 23 ns a unit (BM_MetafileDrawPrice/13 and /14,
// release build, load average 30): a line of two vertices some 1.5 us beyond its joins with a pen
// of 2 pixels, 2.6 us with one of 16 (the short wide lines of a chart stay cheap beside a cell's
// least work), an ellipse of 3 pixels 1.75 us in all; priced at 128 units a record.
constexpr double DrawnRecordWork = 128;
// An ellipse or a rounded rectangle is made row by row, its outline and its inside regions of a
// band a row: 140 to 250 ns a row of the frame in ellipses 1 to 4 pixels wide from the frame's
// top to its bottom (BM_MetafileDrawPrice/15), whatever their width; priced at 12 units a row.
constexpr double ShapeRowWork = 12;
// Combining and clipping by a region visit each of its intervals (and the bands they lie in):
// five such visits make a unit (strips excluded one by one, BM_MetafileDrawPrice/9, the closest).
constexpr double ClipSpansPerWork = 5;
// Each region made (a rectangle's, and each combination's result) costs its allocations and
// copies: some 500 ns a rectangle added to a clip region (BM_MetafileDrawPrice/8/1/10).
constexpr double RegionMadeVisits = 200;

// Text. A font is realised for each face and size drawn with (described and loaded at the size,
// its metrics and a sample measured): 30 to 40 us for a face and size matched before
// (BM_MetafileDrawPrice/14/1: a thousand fonts told apart by their width only), priced at 2,000
// units. The realised fonts are kept, 512 of them; past half as many in one picture (other
// drawing realises fonts too) each change of font is priced as a realisation again. A face is
// matched once for each name (every unknown name stands for the same families), but pango matches
// it again for each size, weight and slant, sorting every font of the machine for it (and again
// for the language of the text's letters): some 1.5 to 2 ms (/31, beside many sizes drawn before),
// priced at 140,000 units; each sort beyond the first a line is drawn from (letters of another
// language, emoji) some 0.1 ms, 6,000 units. For a character the face lacks pango tries the fonts
// sorted for it at the size, one by one, until one has it (every one for a character none has):
// a font tried only has its coverage looked at, some 20 us (a chart's Chinese titles, whose fonts
// try eight before the one that has them, drawn cold beside the same chart in Latin), 1,000 units;
// the font the characters are drawn in is loaded at the size and laid out with: some 0.3 ms a font
// (/32, lines of twelve scripts at sizes of their own), priced at 20,000 units.
constexpr double FontRealisedWork = 2000;
constexpr std::size_t FontsKept = 256;
constexpr double FaceMatchWork = 140000;
constexpr double FaceSortWork = 6000;
constexpr double FontCheckedWork = 1000;
constexpr double FontTriedWork = 20000;
// The first faces a picture matches at new sizes (a chart's title, axis labels, legend and a
// subtitle) are afforded beside its frame's budget, in a cell of 32 pixels as in a page: they cost
// as much in any frame, and no other work of the picture may spend what they are afforded.
constexpr std::size_t FacesAfforded = 4;
// So is laying out its first characters, as many as a printed page holds (a heading, 60 lines and
// a table, some 6,000 characters: 7 to 10 ms however small it is shown), each but what drawing it
// costs at least (its place in the line, some 8 units).
constexpr double CharsAfforded = 8192;
constexpr double CharAffordedWork = 40;
// Text drawn through a clip that cuts its glyphs builds the clip of each of its rectangles for
// each draw: some 400 ns a rectangle (/33), 24 units.
constexpr double TextClipSpanWork = 24;
// Text whose characters change font (letters the face lacks between its own) is cut into a run at
// each change, each itemised, shaped and drawn on its own: some 5 us a run (/37, Latin letters by
// turns with mathematical letters or emoji), 320 units.
constexpr double FontRunWork = 320;
// A font drawn at an escapement makes its glyphs anew at that angle (its own scaled font): some
// 0.2 ms for a line of five letters at a new angle (/36), 12,000 units beside its realisation; and
// each glyph drawn in it is painted at that angle on its own, not from the glyphs kept upright:
// lines of 200 Latin letters each at an angle of its own across a frame of 2,048 pixels some 3.3
// ms a line, 4.5 to 16 us a glyph drawn, 600 units (and 0.9 ms a line where the frame of 512
// pixels shows a third of it).
constexpr double RotatedFontWork = 12000;
constexpr double RotatedGlyphWork = 600;
// A glyph is rasterised whole at its size the first time it is drawn in a realised font, however
// little of it the frame shows: its box is at most an em wide and one and a half tall for the
// faces drawn with, 8 to 13 ns a pixel (two glyphs of an em of 500 to 2,000 pixels, drawn once
// into a cell of 512), 32 units for each 64 of its pixels; and it is painted through what the clip
// leaves of it every time it is drawn, a unit for 64 pixels (/13, glyphs of 128 and 512 pixels all
// at one place: 9 to 21 ns a unit).
constexpr double GlyphBoxPerEmSquare = 1.5;
constexpr double GlyphRasterWorkPer64 = 32;
constexpr double GlyphPaintWorkPer64 = 1;
// Each character is shaped and laid out: a line laid out for the first time (a picture drawn once,
// or text past what the layouts kept hold) some 0.6 to 1 us a character in a font of 11 pixels, up
// to 2 us in one of a pixel, combining marks and characters the face lacks alike (/25, /26 and
// /24, lines of 10,000 and 100,000 characters each drawn anew), priced at 48 units, so that a
// frame of 2,048 pixels affords some 90,000 characters, 0.2 s at most. Text of both directions
// is split into runs each shaped and placed on its own: 3.7 to 4.7 us a character of Hebrew and
// Latin letters two by two (/27), priced at 200 units each. Drawn on its own at advances given,
// each glyph is laid out and drawn through a layout of its own: 0.5 to 2 us (/29), 64 units.
// DrawText looks through the whole text for prefixes and line breaks, the paragraph laid out for
// where its lines may break, and lays out every line it may show: as a line each character (150
// to 250 ns a character when the layouts are kept from the time before, /17, 60,000 and 1,000
// characters, every word a line of its own).
constexpr double LineCharWork = 48;
constexpr double BidiCharWork = 200;
// Text with directional controls (marks, embeddings, overrides) between its letters is cut into
// runs as small as a character, and reordering them costs more the longer the line: 5.6 us a
// character of a line of 1,500, 11 us of 15,000, 31 us of 60,000 (/35, right-to-left marks after
// every other Latin letter), priced at 320 units a character and 0.03 more for each character of
// the text.
constexpr double ControlledCharWork = 320;
constexpr double ControlledCharGrowth = 0.03;
constexpr double EachGlyphWork = 64;
constexpr double BoxCharWork = 48;

std::int64_t Units(double work)
{
    return work >= 9.2e18 ? INT64_MAX : std::int64_t(std::max(work, 0.0));
}

// How much of the UTF-8 text may be written right to left: a letter written so (U+0590 to U+08FF,
// U+FB1D to U+FDFF, U+FE70 to U+FEFF, and beyond the first plane U+10800 to U+10FFF and U+1E800 to
// U+1EFFF), with the few characters beside them (U+0580 to U+058F, U+FB00 to U+FB1C, U+FE40 to
// U+FE6F) priced alike; or a control that makes runs of a direction of their own (the Arabic letter
// mark U+061C, the right-to-left mark U+200F, the embeddings, overrides and isolates U+202A to
// U+202E and U+2066 to U+2069), which may cut the text into as many runs as it has characters.
// Bytes that are no valid sequence are characters of their own, written left to right.
enum class Direction { LeftToRight, Both, Controlled };
Direction RightToLeft(std::string_view text)
{
    Direction found = Direction::LeftToRight;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        std::size_t k = 1;
        for (; k < length && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
             ++k)
            c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (k < length) {
            ++i;
            continue;
        }
        i += length;
        if (c == 0x061C || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
            return Direction::Controlled;
        if ((c >= 0x0580 && c <= 0x08FF) || (c >= 0xFB00 && c <= 0xFDFF) || (c >= 0xFE40 && c <= 0xFEFF) ||
            (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF))
            found = Direction::Both;
    }
    return found;
}

} // namespace

PictureBudget MetafileBudget(int width, int height)
{
    PictureBudget budget;
    budget.Work =
        MetafileLeastWork + std::int64_t(std::max(width, 1)) * std::max(height, 1) / 64 * MetafileFramePaints;
    return budget;
}

std::int64_t MetafileReadBytes(int width, int height)
{
    return MetafileLeastReadBytes +
           std::int64_t(std::max(width, 1)) * std::max(height, 1) * MetafileReadBytesPerPixel;
}

std::int64_t MetafilePrice::LeastDrawingWork()
{
    return std::int64_t(DrawnRecordWork);
}

std::int64_t MetafilePrice::LeastTextWork(std::uint64_t bytes)
{
    // At least a character for every four bytes, each laid out at the least any layout costs,
    // past those a picture is afforded.
    return Units(double(bytes / 4) * std::min({LineCharWork, BoxCharWork, EachGlyphWork}) -
                 CharsAfforded * CharAffordedWork);
}

ClipSize ClipSize::OfSpans(double spans)
{
    spans = std::max(spans, 1.0);
    return ClipSize{spans + 1, 2 * spans, spans};
}

ClipSize ClipSize::OfEdges(double yEdges, double xEdges, double spans)
{
    yEdges = std::max(yEdges, 2.0);
    xEdges = std::max(xEdges, 2.0);
    // Each band lies between two y edges and holds at most half the x edges' intervals.
    return ClipSize{yEdges, xEdges, std::max(1.0, std::min(spans, (yEdges - 1) * std::ceil(xEdges / 2)))};
}

ClipSize ClipSize::OfRects(double rects, double yEdges, double xEdges, double crossings, double& visits)
{
    // Every level of the pairwise joining holds each rectangle's intervals at most once, one for
    // each band it crosses, and walks them with their bands; each region made (a leaf and each
    // join) costs its allocations.
    const double levels = rects > 1 ? std::ceil(std::log2(rects)) : 0;
    visits = (levels + 1) * 2 * crossings + 2 * rects * RegionMadeVisits;
    return OfEdges(yEdges, xEdges, crossings);
}

void MetafilePrice::StateSaved()
{
    // Saving or restoring a state copies the state's objects and shares the clip: some 100 ns.
    Work = Add(Work, 8);
}

void MetafilePrice::Drawing()
{
    Work = Add(Work, std::int64_t(DrawnRecordWork));
    Clipped();
}

void MetafilePrice::Clipped()
{
    Work = Add(Work, Units((Clip.Spans + BaseClip.Spans) / ClipSpansPerWork));
}

void MetafilePrice::Shape(double pen, double l, double t, double r, double b)
{
    const double x1 = std::clamp(std::min(l, r) - pen, 0.0, double(Width));
    const double x2 = std::clamp(std::max(l, r) + pen, 0.0, double(Width));
    const double y1 = std::clamp(std::min(t, b) - pen, 0.0, double(Height));
    const double y2 = std::clamp(std::max(t, b) + pen, 0.0, double(Height));
    Work = Add(Work, std::int64_t((x2 - x1) * (y2 - y1) / 64) + 1);
}

void MetafilePrice::ShapeRows(double pen, double t, double b)
{
    const double y1 = std::clamp(std::min(t, b) - pen, 0.0, double(Height));
    const double y2 = std::clamp(std::max(t, b) + pen, 0.0, double(Height));
    Work = Add(Work, Units((y2 - y1) * ShapeRowWork));
}

double MetafilePrice::ThinSteps(double x1, double y1, double x2, double y2) const
{
    // A short segment's every step, wherever it lies; a long one's near the frame only.
    const double steps = std::max(std::fabs(x2 - x1), std::fabs(y2 - y1));
    return steps <= ThinUnclippedSteps ? steps : std::min(steps, double(Width) + double(Height) + 8);
}

void MetafilePrice::Stroke(double pen, double x1, double y1, double x2, double y2, double crowd)
{
    const double length = std::min(std::hypot(x2 - x1, y2 - y1), double(Width) + double(Height));
    double work = length * (pen + 2) / 64 + JoinWork(pen, crowd);
    if (pen <= 1) {
        const double steps = ThinSteps(x1, y1, x2, y2);
        work += steps * (ThinRate > 0 ? ThinRate : ThinPixelWork(steps, ThinGathered));
    }
    Work = Add(Work, Units(work) + 1);
}

void MetafilePrice::Line(double pen, double x1, double y1, double x2, double y2)
{
    Stroke(pen, x1, y1, x2, y2, 2);
    Work = Add(Work, std::int64_t(JoinWork(pen, 2)));
}

namespace {

// The most edges of a line of a pen `pen` pixels wide (each with its join's disc) that cross one
// row of a frame `height` pixels high: all of them in a line along the same rows, a few in the
// outline of an ellipse, however far the line strays from its crowded rows.
double MostCrowded(const POINT* pts, std::size_t count, bool closed, double pen, int height)
{
    std::vector<std::pair<double, int>> ends;
    ends.reserve(2 * count);
    auto edge = [&](const POINT& a, const POINT& z) {
        ends.push_back({std::clamp(std::min<double>(a.Y, z.Y) - pen, -pen, height + pen), 1});
        ends.push_back({std::clamp(std::max<double>(a.Y, z.Y) + pen, -pen, height + pen), -1});
    };
    for (std::size_t i = 1; i < count; ++i)
        edge(pts[i - 1], pts[i]);
    if (closed || count == 1)
        edge(pts[count - 1], pts[0]);
    // An edge starting on the row another ends on crosses it too.
    std::sort(ends.begin(), ends.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && a.second > b.second);
    });
    double crossing = 0, most = 0;
    for (const auto& [y, step] : ends)
        most = std::max(most, crossing += step);
    return most;
}

} // namespace

void MetafilePrice::Outline(const POINT* pts, std::size_t count, double pen, bool closed)
{
    if (count == 0)
        return;
    // Each segment with the join at its end, the closing one of an outline too; a line's cap at
    // its start.
    Work = Add(Work, std::int64_t(count / 8));
    // A thin outline's pixels are gathered all together: each costs what their number makes it.
    if (pen <= 1) {
        double pixels = closed ? ThinSteps(pts[count - 1].X, pts[count - 1].Y, pts[0].X, pts[0].Y) : 0;
        for (std::size_t i = 1; i < count; ++i)
            pixels += ThinSteps(pts[i - 1].X, pts[i - 1].Y, pts[i].X, pts[i].Y);
        ThinRate = ThinPixelWork(pixels, ThinGathered);
    }
    const double crowd = pen > 1 ? MostCrowded(pts, count, closed, pen, Height) : 0;
    for (std::size_t i = 1; i < count; ++i)
        Stroke(pen, pts[i - 1].X, pts[i - 1].Y, pts[i].X, pts[i].Y, crowd);
    if (closed)
        Stroke(pen, pts[count - 1].X, pts[count - 1].Y, pts[0].X, pts[0].Y, crowd);
    else
        Work = Add(Work, std::int64_t(JoinWork(pen, crowd)));
    ThinRate = 0;
}

namespace {

// The rows of the frame each edge of a filled outline (the closing one too) spans, and its box.
double EdgeRows(const POINT* pts, std::size_t count, int height, RECT& box)
{
    double edgeRows = 0;
    box = {pts[0].X, pts[0].Y, pts[0].X, pts[0].Y};
    for (std::size_t i = 0; i < count; ++i) {
        const POINT& a = pts[i];
        const POINT& z = pts[(i + 1) % count];
        const double y1 = std::clamp<double>(std::min(a.Y, z.Y), 0, height);
        const double y2 = std::clamp<double>(std::max(a.Y, z.Y), 0, height);
        edgeRows += y2 - y1 + 1;
        box.Left = std::min(box.Left, a.X);
        box.Right = std::max(box.Right, a.X);
        box.Top = std::min(box.Top, a.Y);
        box.Bottom = std::max(box.Bottom, a.Y);
    }
    return edgeRows;
}

} // namespace

void MetafilePrice::Fill(const POINT* pts, std::size_t count)
{
    if (count == 0)
        return;
    RECT box{};
    Work = Add(Work, Units(EdgeRows(pts, count, Height, box) / EdgeRowsPerWork));
    Shape(0, box.Left, box.Top, box.Right, box.Bottom);
}

void MetafilePrice::Points(const POINT* pts, std::size_t count, double pen, bool filled)
{
    if (count == 0)
        return;
    Outline(pts, count, pen, filled);
    if (!filled)
        return;
    RECT box{};
    Work = Add(Work, Units(EdgeRows(pts, count, Height, box) / EdgeRowsPerWork));
    Shape(pen, box.Left, box.Top, box.Right, box.Bottom);
}

void MetafilePrice::GradientRect(double l, double t, double r, double b)
{
    const double x1 = std::clamp(std::min(l, r), 0.0, double(Width));
    const double x2 = std::clamp(std::max(l, r), 0.0, double(Width));
    const double y1 = std::clamp(std::min(t, b), 0.0, double(Height));
    const double y2 = std::clamp(std::max(t, b), 0.0, double(Height));
    Work = Add(Work, Units((x2 - x1) * (y2 - y1) / 64 * GradientWorkPer64 + (y2 - y1) * GradientRowWork +
                           GradientPieceWork) +
                         1);
}

void MetafilePrice::GradientTriangle(const POINT* three)
{
    RECT box{};
    const double edgeRows = EdgeRows(three, 3, Height, box);
    const double x1 = std::clamp<double>(box.Left, 0, Width),
                 x2 = std::clamp<double>(box.Right + 1, 0, Width);
    const double y1 = std::clamp<double>(box.Top, 0, Height),
                 y2 = std::clamp<double>(box.Bottom + 1, 0, Height);
    Work =
        Add(Work, Units(edgeRows / EdgeRowsPerWork + (x2 - x1) * (y2 - y1) / 64 * GradientTriangleWorkPer64 +
                        (y2 - y1) * GradientRowWork + GradientPieceWork) +
                      1);
}

void MetafilePrice::Text(std::string_view font, double em, std::string_view text, double paintArea,
                         Layout how, const TextFace& face)
{
    em = std::clamp(em, 1.0, 10000.0);
    // The clip built for the text, each of its rectangles.
    double work = (Clip.Spans + BaseClip.Spans) * TextClipSpanWork;
    const std::string_view match = face.Match.empty() ? font : face.Match;
    auto matched = Matched.find(match);
    if (matched == Matched.end()) {
        if (Matched.size() >= FacesAfforded)
            work += FaceMatchWork;
        matched = Matched.emplace(std::string(match), FaceMatched{}).first;
    }
    FaceMatched& m = matched->second;
    if (face.FontsTried > m.Tried) {
        work += (face.FontsTried - m.Tried) * FontCheckedWork;
        m.Tried = face.FontsTried;
    }
    if (face.Fallbacks > m.Fallbacks) {
        work += (face.Fallbacks - m.Fallbacks) * FontTriedWork;
        m.Fallbacks = face.Fallbacks;
    }
    // Each sort beyond the first the face is drawn from at its size.
    if (face.Sorts)
        for (const std::string& sort : *face.Sorts)
            if (m.Sorts.insert(sort).second && m.Sorts.size() > 1)
                work += FaceSortWork;
    auto known = Fonts.find(font);
    if (known == Fonts.end() || (Fonts.size() > FontsKept && known->second != LastFont)) {
        // Realised (again: the glyphs it had are gone with it).
        work += FontRealisedWork + (face.Rotated ? RotatedFontWork : 0);
        if (known == Fonts.end())
            known = Fonts.emplace(std::string(font), 0).first;
        known->second = ++Realisations;
    }
    LastFont = known->second;
    if (how != Layout::EachGlyph)
        work += face.FontChanges * FontRunWork;
    const double box = em * em * GlyphBoxPerEmSquare;
    const double painted = std::clamp(paintArea, 0.0, box);
    // Letters written right to left (Hebrew, Arabic and the scripts beside them, and their
    // presentation forms) make the text's runs of each direction.
    const Direction direction = RightToLeft(text);
    const bool bidi = face.RightToLeft || direction != Direction::LeftToRight;
    const double perChar = how == Layout::EachGlyph ? EachGlyphWork
                           : direction == Direction::Controlled
                               ? ControlledCharWork + ControlledCharGrowth * double(text.size())
                           : bidi                ? BidiCharWork
                           : how == Layout::Line ? LineCharWork
                                                 : BoxCharWork;
    for (std::size_t i = 0; i < text.size();) {
        // A character: its UTF-8 bytes (a byte of its own where they are no valid sequence).
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        n = std::min(n, text.size() - i);
        std::uint32_t ch = 0;
        for (std::size_t k = 0; k < n; ++k)
            ch = ch << 8 | static_cast<unsigned char>(text[i + k]);
        i += n;
        if (Rasterised.emplace(LastFont, ch).second)
            work += box / 64 * GlyphRasterWorkPer64;
        work += painted / 64 * GlyphPaintWorkPer64 + perChar + (face.Rotated ? RotatedGlyphWork : 0);
        if (CharsLaidOut < CharsAfforded) {
            ++CharsLaidOut;
            work -= CharAffordedWork;
        }
    }
    Work = Add(Work, Units(work));
}

ClipSize MetafilePrice::Seen(const ClipSize& c) const
{
    return ClipSize::OfEdges(std::min(c.YEdges, double(SeenY.size()) + UnlistedY + BaseClip.YEdges),
                             std::min(c.XEdges, double(SeenX.size()) + UnlistedX + BaseClip.XEdges), c.Spans);
}

void MetafilePrice::ClipRect(bool exclude, const RECT& device)
{
    // The clip is copied, walked against the rectangle, and the result kept: excluding splits
    // the bands the rectangle's top and bottom cross and an interval in each band it covers.
    const ClipSize before = Clip;
    if (device.Left < device.Right && device.Top < device.Bottom) {
        SeenY.insert({device.Top, device.Bottom});
        SeenX.insert({device.Left, device.Right});
        Clip = Seen(ClipSize::OfEdges(before.YEdges + 2, before.XEdges + 2,
                                      exclude ? 4 * before.Spans + 4 : before.Spans));
    } else if (!exclude) {
        Clip = ClipSize{};
    }
    Work = Add(Work, Units((2 * before.Spans + Clip.Spans + 2 * RegionMadeVisits) / ClipSpansPerWork) + 1);
}

void MetafilePrice::ClipRegion(int mode, const ClipSize& region, double buildVisits,
                               const std::vector<std::int32_t>* yEdges,
                               const std::vector<std::int32_t>* xEdges)
{
    const ClipSize before = Clip;
    double visits = buildVisits + region.Spans + 2 * RegionMadeVisits;
    if (yEdges && xEdges) {
        SeenY.insert(yEdges->begin(), yEdges->end());
        SeenX.insert(xEdges->begin(), xEdges->end());
    } else {
        UnlistedY += region.YEdges;
        UnlistedX += region.XEdges;
    }
    if (mode >= RGN_AND && mode <= RGN_DIFF) {
        visits += 2 * before.Spans;
        Clip = Seen(ClipSize::OfEdges(before.YEdges + region.YEdges, before.XEdges + region.XEdges,
                                      mode == RGN_AND && region.Spans <= 1 ? before.Spans : 1e300));
    } else if (mode == RGN_COPY) {
        Clip = region;
    }
    // Kept inside the target's clip.
    Clip = Seen(ClipSize::OfEdges(Clip.YEdges + BaseClip.YEdges, Clip.XEdges + BaseClip.XEdges,
                                  BaseClip.Spans <= 1 ? Clip.Spans : 1e300));
    visits += Clip.Spans + BaseClip.Spans;
    Work = Add(Work, Units(visits / ClipSpansPerWork) + 1);
}

void MetafilePrice::ClipReset()
{
    Clip = BaseClip;
    Work = Add(Work, Units(BaseClip.Spans / ClipSpansPerWork) + 1);
}

PictureMeter::PictureMeter(const PictureBudget& budget)
    : FBudget(budget), FOuter(CurrentMeter), FSerial(++MetersMade)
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
        // Charged before the refusal is passed on, all of it (the work was done, even past what
        // the outer read had left): a refused outer read takes no more.
        FOuter->FWork = Add(FOuter->FWork, FWork);
        if (FOuter->FBudget.Work > 0 && FOuter->FWork > FOuter->FBudget.Work)
            FOuter->FRefused = true;
        FOuter->Hold(FBytes);
        FOuter->FRefused = FOuter->FRefused || FRefused;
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

bool PictureMeter::Reads(std::int64_t bytes)
{
    bytes = std::max<std::int64_t>(bytes, 0);
    const std::int64_t work = (bytes + FileBytesPerWork - 1) / FileBytesPerWork;
    if (!Affords(work) || !Hold(bytes))
        return false;
    return Charge(work);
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
        throw EInvalidGraphic(std::string(what) + ": " + SPictureCostsTooMuch);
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
