#pragma once

// What drawing a metafile costs. A metafile (ours, or a Windows one of the grid support library)
// is priced before it is drawn, for the frame of width x height device pixels it is drawn into,
// by walking its records without drawing: each record costs one unit (see PictureBudget), and one
// more for every 64 pixels of the frame its shape covers, for every 64 pixels a stroke paints
// (its length times the pen's width), for the joins a wide pen draws at each vertex, and for the
// rows each edge of a filled outline spans. A picture whose price passes MetafileBudget of its
// frame is not drawn (PlayEnhMetaFile answers FALSE, the grid support library's player raises).

#include "platform/win/ImageFiles.h"
#include "platform/win/Metafile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// What drawing into a frame of width x height pixels may cost: its pixels painted ten times over.
PictureBudget MetafileBudget(int width, int height);

struct MetafilePrice {
    MetafilePrice(int width, int height) : Width(std::max(width, 1)), Height(std::max(height, 1)) {}
    int Width, Height;
    std::int64_t Work = 0;
    // A record of no shape.
    void Record() { Work += 1; }
    // A shape spanning l..r x t..b in the frame, outlined with a pen of `pen` pixels.
    void Shape(double pen, double l, double t, double r, double b);
    // A stroke from one point to another with a pen of `pen` pixels, and its join at the end, in
    // a line of `vertices` vertices.
    void Stroke(double pen, double x1, double y1, double x2, double y2, std::size_t vertices);
    // A line of its own from one point to another: the stroke and a cap at each end.
    void Line(double pen, double x1, double y1, double x2, double y2);
    // A polyline (filled: a polygon) through `count` points.
    void Points(const POINT* pts, std::size_t count, double pen, bool filled);
};

// Leaves the picture only its first records that, drawn into width x height device pixels, cost
// at most MetafileBudget of those (a thumbnail of a long drawing shows what they drew).
BOOL KeepAffordedRecords(HENHMETAFILE metafile, int width, int height);
