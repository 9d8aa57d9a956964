#pragma once

// What drawing a metafile costs. A metafile (ours, or a Windows one of the grid support library)
// is priced before it is drawn, for the frame of width x height device pixels it is drawn into,
// by walking its records without drawing, in units of what filling 64 pixels costs (see
// PictureBudget): each record a few units, each record that draws what setting its drawing up
// costs, and one more for every 64 pixels of the frame its shape covers, for each row of an
// ellipse, for every 64 pixels a stroke paints (its length times the pen's width), for the joins
// a wide pen draws at each vertex, for each pixel a thin pen steps through, for the rows each edge
// of a filled outline spans, for the pixels a gradient computes one by one, for the intervals of
// the clip each record combines with or builds, and for what text makes: a font realised at each
// face and size the picture draws with, each glyph rasterised at its size and painted, each
// character shaped and laid out. A picture whose price passes MetafileBudget of its frame is not
// drawn (PlayEnhMetaFile answers FALSE, the grid support library's player raises).

#include "platform/win/ImageFiles.h"
#include "platform/win/Metafile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What drawing into a frame of width x height pixels may cost: a least work whatever its size, and
// its pixels painted 64 times over (see PictureBudget.cpp).
PictureBudget MetafileBudget(int width, int height);
// The most bytes of a metafile's records read to draw it into a frame of width x height pixels, in
// all (see PictureBudget.cpp).
std::int64_t MetafileReadBytes(int width, int height);

// How large a clip region may have grown, for what combining, copying and drawing through it
// costs: at most Spans x intervals, and no more distinct y and x edges than YEdges and XEdges
// (its bands lie between y edges, each band's intervals between x edges).
struct ClipSize {
    double YEdges = 2, XEdges = 2, Spans = 1;
    // A region of `spans` intervals whose edges are unknown.
    static ClipSize OfSpans(double spans);
    // A region of these distinct edges, of at most `spans` intervals.
    static ClipSize OfEdges(double yEdges, double xEdges, double spans = 1e300);
    // The region of `rects` rectangles of these distinct edges, which cross `crossings` bands
    // between the y edges in all, built by joining them in pairs; `visits` is told the
    // intervals the building visits.
    static ClipSize OfRects(double rects, double yEdges, double xEdges, double crossings, double& visits);
};

// Beside a font itself, drawing text in it may match its face at its size (Match tells the face
// and size apart from every other, however many fonts differ only in what pango does not match;
// empty: the font's own key), try the first FontsTried fonts sorted for the face at that size
// (looking for the characters the face lacks), and lay the text out right to left whatever it
// holds (its charset is written so); its characters change font FontChanges times (each change a
// run shaped and drawn on its own), and the font is drawn at an angle (Rotated: its glyphs made
// at that angle).
struct TextFace {
    std::string_view Match;
    int FontsTried = 0;
    bool RightToLeft = false;
    int FontChanges = 0;
    bool Rotated = false;
    // Of the fonts tried, how many the characters are drawn in (loaded and laid out with: the rest
    // only have their coverage looked at), and the sorts of the face the text's runs are drawn from
    // (one for each language of its letters, and one for emoji), each named: the face at its size
    // is sorted once for each, whatever text asks for it.
    int Fallbacks = 0;
    const std::vector<std::string>* Sorts = nullptr;
};

struct MetafilePrice {
    MetafilePrice(int width, int height) : Width(std::max(width, 1)), Height(std::max(height, 1)) {}
    int Width, Height;
    std::int64_t Work = 0;
    // The clip the target gives the picture, and the one the records made of it (the same when
    // they made none).
    ClipSize BaseClip, Clip;
    // Whether a thin line's pixels are gathered before they are painted (the raster operation
    // selected would tell a pixel painted twice), not painted as they are stepped on.
    bool ThinGathered = false;
    // The target is a page drawn as vectors (a printer's): a thin line of a raster operation it
    // cannot draw has its pixels gathered into a region, however many segments it has.
    bool VectorPage = false;
    // A record of no shape: some 60 ns played and priced (BM_MetafileDrawPrice/16).
    static constexpr std::int64_t RecordWork = 4;
    void Record() { Work += RecordWork; }
    // The least a record that draws (set up, whatever it paints), and text of `bytes` bytes of
    // UTF-8 drawn in any way, are priced at in any frame: what a record's kind and counts tell of
    // its price before the rest of it is read.
    static std::int64_t LeastDrawingWork();
    static std::int64_t LeastTextWork(std::uint64_t bytes);
    // A pen, brush, font or region made when the record is played, beside the record itself:
    // some 1.2 us made, selected and given up (BM_MetafileDrawPrice/23).
    static constexpr std::int64_t ObjectWork = 80;
    void Object() { Work += ObjectWork; }
    // A record that draws: what setting its drawing up costs, whatever it draws, and its shape
    // clipped (Clipped).
    void Drawing();
    // A shape clipped by the current clip, visiting its intervals.
    void Clipped();
    // A shape spanning l..r x t..b in the frame, outlined with a pen of `pen` pixels.
    void Shape(double pen, double l, double t, double r, double b);
    // A shape made row by row (an ellipse, a rounded rectangle) spanning rows t..b: each row of
    // the frame it spans is a band of its regions.
    void ShapeRows(double pen, double t, double b);
    // A stroke from one point to another with a pen of `pen` pixels, and its join at the end, in
    // a line whose edges cross each row it spans `crowd` times on average.
    void Stroke(double pen, double x1, double y1, double x2, double y2, double crowd);
    // A line of its own from one point to another: the stroke and a cap at each end.
    void Line(double pen, double x1, double y1, double x2, double y2);
    // A polyline (filled: a polygon) through `count` points.
    void Points(const POINT* pts, std::size_t count, double pen, bool filled);
    // The outline through `count` points alone (closed: back to the first), and the fill alone.
    void Outline(const POINT* pts, std::size_t count, double pen, bool closed);
    void Fill(const POINT* pts, std::size_t count);
    // A gradient over the rectangle l..r x t..b, or over a triangle: each pixel's colour computed.
    void GradientRect(double l, double t, double r, double b);
    void GradientTriangle(const POINT* three);
    // The clip with a rectangle (of the frame's device) excluded from it or intersected with it;
    // combined by `mode` (RGN_AND to RGN_COPY) with a region built in `buildVisits` interval
    // visits (its distinct edges in the frame's device, when known), and then kept inside the
    // target's; given back to the target's.
    void ClipRect(bool exclude, const RECT& device);
    void ClipRegion(int mode, const ClipSize& region, double buildVisits,
                    const std::vector<std::int32_t>* yEdges = nullptr,
                    const std::vector<std::int32_t>* xEdges = nullptr);
    void ClipReset();
    // A state saved or restored (the clip shared, not copied).
    void StateSaved();
    // Text (UTF-8) in a font of `em` device pixels that `font` tells apart from every other face
    // and size, its glyphs painted within `paintArea` pixels each (the frame's, or what a clip
    // leaves of it): the font realised the first time the picture draws with it, each character
    // a glyph rasterised whole the first time it is drawn in that font and painted every time,
    // and every character shaped and laid out, as `how` lays text out.
    enum class Layout {
        Line,      // one line shaped whole
        EachGlyph, // each character shaped and drawn on its own (at advances of the caller's)
        Box,       // lines broken to fit a box, the whole text looked through
    };
    void Text(std::string_view font, double em, std::string_view text, double paintArea, Layout how,
              const TextFace& face = {});

private:
    // Every edge a clip of the picture was made of, and how many more made it unlisted: no clip
    // of the picture has other edges than these and the target's.
    std::set<std::int32_t> SeenY, SeenX;
    double UnlistedY = 0, UnlistedX = 0;
    // The clip `c`, of no more edges than were seen.
    ClipSize Seen(const ClipSize& c) const;
    // What each pixel of the thin outline being priced costs (0: a line of its own).
    double ThinRate = 0;
    // The pixels a thin pen steps through from one point to another.
    double ThinSteps(double x1, double y1, double x2, double y2) const;
    // The fonts the picture's text was drawn with, each by its latest realisation (numbered), the
    // realisation drawn with last, and the characters drawn in each realisation.
    std::map<std::string, std::uint64_t, std::less<>> Fonts;
    std::uint64_t Realisations = 0, LastFont = 0;
    std::set<std::pair<std::uint64_t, std::uint32_t>> Rasterised;
    // The faces matched at a size, each with the fonts tried and loaded for it and the sorts made
    // for it.
    struct FaceMatched {
        int Tried = 0, Fallbacks = 0;
        std::set<std::string, std::less<>> Sorts;
    };
    std::map<std::string, FaceMatched, std::less<>> Matched;
    // The characters the picture's text laid out.
    double CharsLaidOut = 0;
};

// Leaves the picture only its first records that, drawn into width x height device pixels, cost
// at most MetafileBudget of those (a thumbnail of a long drawing shows what they drew).
// `price` is told what the records kept are priced at.
BOOL KeepAffordedRecords(HENHMETAFILE metafile, int width, int height, std::int64_t* price = nullptr);
// What drawing the picture into a frame of width x height device pixels is priced at, on a
// target whose clip holds `targetClipRects` rectangles (see MetafilePrice).
std::int64_t MetafileDrawPrice(HENHMETAFILE metafile, int width, int height, int targetClipRects = 1);
