// Lines and shapes rasterised on whole pixels.
//
// Coordinates here are pixel indexes in device space: a pixel's centre is its index. A thin
// (cosmetic) line steps from pixel to pixel and leaves out its last pixel; a wide line is the
// polygon swept by the pen around the centre line; fills take the pixels whose centres lie
// inside, counting an edge on its top and left sides only. Rectangles and ellipses are the
// paths through the pixels l..r-1 and t..b-1, so their outlines stay inside the rectangle and
// their right and bottom edges are exclusive.

#include "platform/win/GdiInternal.h"
#include "platform/win/MetafileRecording.h"
#include "platform/win/VectorShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gdi {

namespace {

// Pi in double precision, used for the disc, arc and angle steps below.
constexpr double Pi = 3.14159265358979323846;
// Polygon vertices are clamped to ±2^20 pixels before scan conversion, and thin-line points to
// 1024 times that, so that every product and difference below stays finite and within 64-bit
// range.
constexpr int CoordLimit = 1 << 20;
// The half-size of the box used when a caller gives no limit; ClipLimit also never reaches past
// ±65536, which bounds the rows and spans any shape can produce.
constexpr int DefaultLimit = 1 << 16;
const TRect WholeLimit{-DefaultLimit, -DefaultLimit, DefaultLimit, DefaultLimit};

// One scan row of a shape: row Y covers pixels XL through XR, both included; RowsRegion turns XR
// into an exclusive end.
struct Row {
    int Y, XL, XR; // inclusive
};

// The rows of a rounded rectangle covering l..r-1, t..b-1 with corner radii rx, ry (an
// ellipse when the radii are half the size). Each row is as wide as the curve gets within
// half a pixel of it, and both halves mirror each other exactly.
// Only rows within [ylo, yhi) are made.
std::vector<Row> RoundRows(int l, int t, int r, int b, double rx, double ry, int ylo, int yhi)
{
    // Worked case: l=0, r=10, t=0, b=10 and radii 4.5 (an ellipse) give midX 4; row 0 has dy 4.5,
    // d 0.889, hx 2.06 and xl 2, so it covers 2..7; row 4 has dy 0.5, d 0 and covers 0..9.
    std::vector<Row> rows;
    // An empty or inverted rectangle has no rows.
    if (r <= l || b <= t)
        return rows;
    // Radii larger than half the size are cut to it, so an oversized corner becomes the ellipse
    // and no corner passes the middle.
    rx = std::clamp(rx, 0.0, (r - l - 1) / 2.0);
    ry = std::clamp(ry, 0.0, (b - t - 1) / 2.0);
    // Summed in 64 bits so that l + r cannot overflow for extreme coordinates; xl is later held at
    // midX, so an odd width keeps at least its one centre pixel and an even width its two.
    int midX = int((std::int64_t(l) + r - 1) / 2);
    for (int y = std::max(t, ylo); y < std::min(b, yhi); ++y) {
        // The distance to the nearer of the top and bottom rows, so the lower half is the exact
        // mirror of the upper half.
        int fromTop = std::min(y - t, (b - 1) - y);
        double dy = ry - fromTop; // distance from the corner centre row, towards the edge
        int xl = l;
        // Rows outside the corner bands (dy <= 0) are straight sides and start at l; a zero
        // vertical radius also means square corners.
        if (dy > 0 && ry > 0) {
            // The curve is measured half a pixel nearer the centre row than the row itself, which
            // gives the widest extent within half a pixel of the row.
            double d = std::max(dy - 0.5, 0.0) / ry;
            double hx = d >= 1 ? 0 : rx * std::sqrt(1 - d * d);
            // Adding 0.5 and taking the floor rounds to the nearest pixel index.
            xl = int(std::floor(l + rx - hx + 0.5));
        }
        xl = std::clamp(xl, l, midX);
        // The right end mirrors the left one about the middle (XR = l + r - 1 - XL), so both
        // halves match pixel for pixel.
        rows.push_back({y, xl, int(std::int64_t(l) + r - 1 - xl)});
    }
    return rows;
}

// Each row becomes a single span with an exclusive end, XR + 1.
Region RowsRegion(const std::vector<Row>& rows)
{
    std::vector<std::pair<int, std::vector<std::pair<int, int>>>> out;
    for (const Row& row : rows)
        out.push_back({row.Y, {{row.XL, row.XR + 1}}});
    return Region::FromRows(std::move(out));
}

// The one-pixel outline of a shape given by rows: on each row, the pixels from the edge to
// just before where the neighbouring row (the narrower one) starts, so the outline stays
// connected where the edge is flat.
void OutlineRows(const std::vector<Row>& rows, Region& outline, Region& interior)
{
    // Worked case: rows 2..7, 1..8 and 0..9; for the middle row the neighbours' common part is
    // 2..7, so pixels 1 and 8 are outline and 2..7 interior. On a flat edge (all rows 0..9) only
    // pixels 0 and 9 are outline.
    std::vector<std::pair<int, std::vector<std::pair<int, int>>>> o, in;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // Starting with innerL past innerR marks the whole row as outline; the first and last rows
        // always keep that.
        int innerL = row.XR + 1, innerR = row.XL - 1; // default: whole row is outline
        if (i > 0 && i + 1 < rows.size()) {
            // The narrower of the two neighbouring rows sets where the outline may stop, so a step
            // of several pixels between rows is filled out and the outline stays connected.
            int nl = std::max(rows[i - 1].XL, rows[i + 1].XL);
            int nr = std::min(rows[i - 1].XR, rows[i + 1].XR);
            // The outline reaches to one pixel before the neighbour's start, and never less than
            // the row's own first pixel.
            int leftEnd = std::max(row.XL, nl - 1);
            int rightStart = std::min(row.XR, nr + 1);
            // Only when at least one pixel lies strictly between the two outline ends is there an
            // interior on this row.
            if (leftEnd + 1 < rightStart) {
                innerL = leftEnd + 1;
                innerR = rightStart - 1;
            }
        }
        if (innerL > innerR) {
            o.push_back({row.Y, {{row.XL, row.XR + 1}}});
        } else {
            // The outline row is two spans, left edge and right edge, with the interior between
            // them.
            o.push_back({row.Y, {{row.XL, innerL}, {innerR + 1, row.XR + 1}}});
            in.push_back({row.Y, {{innerL, innerR + 1}}});
        }
    }
    outline = Region::FromRows(std::move(o));
    interior = Region::FromRows(std::move(in));
}

// The shoelace formula; its sign tells the orientation of the polygon, which WidePolyline uses to
// turn every piece the same way.
double SignedArea(const std::vector<DPoint>& p)
{
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const DPoint& u = p[i];
        const DPoint& v = p[(i + 1) % p.size()];
        a += u.X * v.Y - v.X * u.Y;
    }
    return a / 2;
}

// A regular polygon standing in for a circle: four vertices per pixel of radius, between 8 and 64,
// so radius 3 gives 12 vertices.
std::vector<DPoint> Disc(DPoint c, double radius)
{
    std::vector<DPoint> p;
    int n = int(std::clamp(radius * 4, 8.0, 64.0));
    for (int i = 0; i < n; ++i) {
        double a = 2 * Pi * i / n;
        p.push_back({c.X + radius * std::cos(a), c.Y + radius * std::sin(a)});
    }
    return p;
}

// Bresenham's line from (x0, y0) towards (x1, y1); the end pixel is left out. Only the steps
// first..last-1 are visited: the position of step i is where (2 * minor * i + major) / (2 * major)
// puts it (a tie steps towards increasing coordinates), so a clipped part has exactly the pixels
// of the whole line. The first position is computed, the others follow by one addition each.
template <class Visit>
void LinePixels(int x0, int y0, int x1, int y1, Visit&& visit, std::int64_t first = 0, std::int64_t last = -1)
{
    // 64-bit differences, since endpoints can be up to ±2^30 apart and 2 * minor * first would
    // overflow 32 bits.
    const std::int64_t dx = std::abs(std::int64_t(x1) - x0), dy = std::abs(std::int64_t(y1) - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const std::int64_t n = std::max(dx, dy);
    // A negative `last` means the whole line; the end pixel (step n) is never visited, so a
    // zero-length line visits nothing.
    if (last < 0 || last > n)
        last = n;
    first = std::max<std::int64_t>(first, 0);
    if (first >= last)
        return;
    const bool flat = dx >= dy;
    const std::int64_t major = flat ? dx : dy, minor = flat ? dy : dx;
    // Subtracting one when the minor axis runs backwards makes an exact half round down in k,
    // which on a decreasing axis keeps the pixel at the higher coordinate, as the tie rule says.
    const std::int64_t num = 2 * minor * first + major - ((flat ? sy : sx) > 0 ? 0 : 1);
    // Worked case (0,0) to (5,2): major 5, minor 2, num 5, k 0, rest 5; the visits are (0,0),
    // (1,0), (2,1), (3,1), (4,2), each k matching (4i + 5) / 10.
    std::int64_t k = num / (2 * major), rest = num % (2 * major);
    for (std::int64_t i = first; i < last; ++i) {
        if (flat)
            visit(int(x0 + sx * i), int(y0 + sy * k));
        else
            visit(int(x0 + sx * k), int(y0 + sy * i));
        // The fraction in rest grows by 2 * minor per step and carries one minor step whenever it
        // reaches 2 * major.
        rest += 2 * minor;
        if (rest >= 2 * major) {
            rest -= 2 * major;
            ++k;
        }
    }
}

// Only the steps of a long line that fall near the visible box are visited, so that a
// hostile coordinate cannot make us walk billions of pixels; skip(k) is told of the k steps left
// out before and after them (a dashed line's pattern goes on over them).
template <class Visit, class Skip>
void ClippedLinePixels(int x0, int y0, int x1, int y1, const TRect& box, Visit&& visit, Skip&& skip)
{
    // Lines of up to 256 steps are walked whole, since clipping them saves little.
    std::int64_t n = std::max(std::abs(std::int64_t(x1) - x0), std::abs(std::int64_t(y1) - y0));
    if (n <= 256) {
        LinePixels(x0, y0, x1, y1, visit);
        return;
    }
    double t0 = 0, t1 = 1, dx = double(x1) - x0, dy = double(y1) - y0;
    // One side of the box in parametric form (t from 0 at the start to 1 at the end): p is the
    // direction across that side, q the start's distance inside it. p = 0 means parallel, kept
    // only if the start is inside.
    auto edge = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        double r = q / p;
        if (p < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    // The box grows by two pixels on each side so that rounding at its edges cannot drop a visible
    // pixel.
    double l = box.Left - 2, t = box.Top - 2, r = box.Right + 2, b = box.Bottom + 2;
    // A line that misses the box visits nothing but still reports all n steps to skip, so a dash
    // pattern keeps its phase.
    if (!edge(-dx, x0 - l) || !edge(dx, r - x0) || !edge(-dy, y0 - t) || !edge(dy, b - y0)) {
        skip(n);
        return;
    }
    // The parametric range becomes step indexes, widened by two steps each way and held within
    // 0..n, so the steps visited cover the box.
    const std::int64_t first = std::clamp<std::int64_t>(std::int64_t(std::floor(t0 * n)) - 2, 0, n);
    const std::int64_t last = std::clamp<std::int64_t>(std::int64_t(std::ceil(t1 * n)) + 2, first, n);
    // Steps before and after the visited part are reported separately, in line order.
    skip(first);
    LinePixels(x0, y0, x1, y1, visit, first, last);
    skip(n - last);
}

} // namespace

// The raster operations whose result is the same whether a pixel is painted once or twice: those
// not reading the destination, and AND or OR with the pen or its inverse (D&P applied again is
// still D&P). XOR and the other inverting ones are not.
bool PaintsOnce(int rop2)
{
    switch (rop2) {
    case R2_BLACK:
    case R2_WHITE:
    case R2_COPYPEN:
    case R2_NOTCOPYPEN:
    case R2_MASKPEN:
    case R2_MERGEPEN:
    case R2_MASKNOTPEN:
    case R2_MERGENOTPEN:
        return true;
    default:
        return false;
    }
}

namespace {

// Paints the pixels a thin line steps on straight onto the surface, each one the DC's clip holds
// (looked up where it lies, so a clip of many rectangles is neither copied nor walked), as
// painting the region of all of them would: a pixel two segments share is painted once (where
// the raster operation would tell, the pixels of a line of more than one segment are gathered and
// each painted once at the end). Work and memory grow with the pixels stepped on, not with a
// region of one band a pixel.
class ThinLinePainter {
public:
    // Captures the device bounds, update region and clip once; the per-pixel tests in operator()
    // use these copies.
    ThinLinePainter(DeviceContext& dc, std::uint32_t color, int rop2, bool segments)
        : Dc(dc), Bounds(DeviceBoundsRect(dc)), Update(dc.Update ? &*dc.Update : nullptr), Clip(dc.S.Clip),
          Px(dc), Rop2(rop2)
    {
        // On a one-bit memory bitmap the colour becomes pure black or white.
        const bool mono = dc.Kind == DCKind::Memory && dc.S.Bitmap && dc.S.Bitmap->DeclaredBits == 1;
        if (mono) {
            // The three channel bytes weighted 30, 59 and 11 per hundred; 12800 is 128 on that
            // scale, so 0x808080 becomes white and 0x7F7F7F black.
            const int lum = ((color >> 16) & 0xFF) * 30 + ((color >> 8) & 0xFF) * 59 + (color & 0xFF) * 11;
            color = lum >= 12800 ? 0xFFFFFF : 0;
        }
        Color = color;
        // Gathering is needed only when segments can meet at a shared pixel, nothing is being
        // measured, and painting twice would change the result.
        Gather = segments && !dc.TrackBounds && !PaintsOnce(rop2);
    }
    ThinLinePainter(const ThinLinePainter&) = delete;
    ThinLinePainter& operator=(const ThinLinePainter&) = delete;

    // Whether pixels can be painted here (else the line goes as a region).
    bool Direct() const { return Dc.TrackBounds || Px.Valid(); }

    // Each pixel is tested against device bounds, update region and clip where it lies, so the
    // cost is per pixel stepped on.
    void operator()(int x, int y)
    {
        if (x < Bounds.Left || x >= Bounds.Right || y < Bounds.Top || y >= Bounds.Bottom ||
            (Update && !Update->Contains(x, y)) || (Clip && !Clip->Contains(x, y)))
            return;
        if (Dc.TrackBounds) {
            // A zero width marks that nothing was tracked yet; otherwise the box grows to hold the
            // pixel.
            Tracked = Tracked.Width() <= 0
                          ? TRect{x, y, x + 1, y + 1}
                          : TRect{std::min(Tracked.Left, x), std::min(Tracked.Top, y),
                                  std::max(Tracked.Right, x + 1), std::max(Tracked.Bottom, y + 1)};
            return;
        }
        if (Gather)
            Gathered.push_back(std::uint64_t(std::uint32_t(y)) << 32 | std::uint32_t(x));
        else
            Put(x, y);
    }

    // Paints what was gathered, and gives a measuring DC the box painted.
    void Finish()
    {
        // Sorting brings duplicates together; every gathered pixel is then painted exactly once.
        std::sort(Gathered.begin(), Gathered.end());
        Gathered.erase(std::unique(Gathered.begin(), Gathered.end()), Gathered.end());
        for (const std::uint64_t key : Gathered)
            Put(int(std::int32_t(std::uint32_t(key))), int(std::int32_t(std::uint32_t(key >> 32))));
        Gathered.clear();
        // Called after gathering too, so a measuring DC receives the box of the pixels that passed
        // the clip tests.
        TrackBox(Dc, Tracked);
    }

private:
    DeviceContext& Dc;
    RECT Bounds;
    const Region* Update;
    std::shared_ptr<const Region> Clip;
    PixelAccess Px;
    int Rop2;
    std::uint32_t Color = 0;
    bool Gather = false;
    std::vector<std::uint64_t> Gathered; // y, x
    TRect Tracked{0, 0, 0, 0};

    void Put(int x, int y)
    {
        // A direct reference into the surface row; the caller has already checked x and y against
        // Bounds.
        std::uint32_t& p = Px.Row(y)[x];
        // COPYPEN skips the raster operation; the others combine with the destination's low 24
        // bits. The top byte is always set to 0xFF.
        p = 0xFF000000u | (Rop2 == R2_COPYPEN ? Color : ApplyRop2(Rop2, Color, p & 0xFFFFFF));
    }
};

// Dash lengths in pixels of the thin pen styles, on and off alternately.
std::vector<int> StylePattern(const GdiPen& pen)
{
    // The first entry is a dash and entries then alternate dash and gap; an empty pattern means a
    // solid line.
    switch (pen.Kind()) {
    case PS_DASH:
        return {18, 6};
    case PS_DOT:
        return {3, 3};
    case PS_DASHDOT:
        return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
        return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE:
        return {1, 1};
    case PS_USERSTYLE: {
        std::vector<int> p;
        for (DWORD d : pen.UserStyle)
            p.push_back(int(std::clamp<DWORD>(d, 1, 1000)));
        // An odd count is doubled so dashes and gaps keep alternating on the next repetition:
        // {2,3,4} becomes {2,3,4,2,3,4}, where the second 2 is a gap.
        if (p.size() % 2)
            p.insert(p.end(), p.begin(), p.end());
        return p;
    }
    default:
        return {};
    }
}

// Each pixel becomes a one-pixel span on its row, for painting a thin line as a region.
Region PixelsRegion(const std::vector<POINT>& px)
{
    std::vector<std::pair<int, std::vector<std::pair<int, int>>>> rows;
    rows.reserve(px.size());
    for (const POINT& p : px)
        rows.push_back({p.Y, {{p.X, p.X + 1}}});
    return Region::FromRows(std::move(rows));
}

// The shape of a wide pen: one rectangle per segment, join pieces at inner vertices and caps at
// the ends, all turned the same way and united by the winding rule.
Region WidePolyline(const std::vector<DPoint>& pts, bool closed, double w, DWORD style, const TRect& limit)
{
    std::vector<std::vector<DPoint>> polys;
    double h = w / 2;
    DWORD cap = style & PS_ENDCAP_MASK, join = style & PS_JOIN_MASK;
    size_t n = pts.size();
    if (n == 0)
        return {};
    // A closed figure has a segment back from the last point to the first.
    size_t segs = closed ? n : n - 1;
    // d is the unit direction of a segment and nn its normal scaled to half the pen width; a
    // segment shorter than 1e-9 has no direction and is skipped.
    auto normal = [&](DPoint a, DPoint b, DPoint& d, DPoint& nn) {
        double len = std::hypot(b.X - a.X, b.Y - a.Y);
        if (len < 1e-9)
            return false;
        d = {(b.X - a.X) / len, (b.Y - a.Y) / len};
        nn = {-d.Y * h, d.X * h};
        return true;
    };
    for (size_t i = 0; i < segs; ++i) {
        DPoint a = pts[i], b = pts[(i + 1) % n], d, nn;
        if (!normal(a, b, d, nn))
            continue;
        // Square caps lengthen the first and last segments by half the width at their open ends; a
        // closed figure has no ends.
        if (!closed && cap == PS_ENDCAP_SQUARE) {
            if (i == 0)
                a = {a.X - d.X * h, a.Y - d.Y * h};
            if (i + 1 == segs)
                b = {b.X + d.X * h, b.Y + d.Y * h};
        }
        // The segment's rectangle, from the start point's two offset corners to the end point's.
        polys.push_back({{a.X + nn.X, a.Y + nn.Y},
                         {b.X + nn.X, b.Y + nn.Y},
                         {b.X - nn.X, b.Y - nn.Y},
                         {a.X - nn.X, a.Y - nn.Y}});
    }
    // Joins at inner vertices (all vertices of a closed figure).
    for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
        // prev and next wrap around for a closed figure; for an open one the loop covers vertices
        // 1..n-2 only.
        DPoint v = pts[i], prev = pts[(i + n - 1) % n], next = pts[(i + 1) % n], d1, n1, d2, n2;
        if (join == PS_JOIN_ROUND) {
            polys.push_back(Disc(v, h));
            continue;
        }
        if (!normal(prev, v, d1, n1) || !normal(v, next, d2, n2))
            continue;
        // Each side gets a wedge: on the inner side it lies inside the rectangles, on the outer
        // side it fills the notch between them, which is the bevel join.
        for (int side : {1, -1}) {
            DPoint a{v.X + side * n1.X, v.Y + side * n1.Y}, b{v.X + side * n2.X, v.Y + side * n2.Y};
            std::vector<DPoint> tri{v, a, b};
            if (join == PS_JOIN_MITER) {
                // (1 + d1·d2) / 2 is the squared cosine of half the turn; a right-angle turn gives
                // 0.707 and a miter point at h * 1.414 from the vertex, exactly the square corner.
                double cosHalf = std::sqrt(std::max(0.0, (1 + d1.X * d2.X + d1.Y * d2.Y) / 2));
                // A turn sharp enough to put the miter point more than ten half-widths out keeps
                // the bevel instead.
                if (cosHalf > 0.1) {
                    // The sum of the two offsets from the vertex points along the bisector on this
                    // side.
                    DPoint bis{a.X + b.X - 2 * v.X, a.Y + b.Y - 2 * v.Y};
                    double bl = std::hypot(bis.X, bis.Y);
                    if (bl > 1e-9) {
                        double len = h / cosHalf;
                        tri = {v, a, {v.X + bis.X / bl * len, v.Y + bis.Y / bl * len}, b};
                    }
                }
            }
            polys.push_back(tri);
        }
    }
    // Round caps are discs of half the width on the first and last points of an open figure.
    if (!closed && cap == PS_ENDCAP_ROUND) {
        polys.push_back(Disc(pts.front(), h));
        polys.push_back(Disc(pts.back(), h));
    }
    // All pieces made counter-clockwise in the same sense, so their winding numbers add and
    // overlaps never cancel under WINDING.
    for (auto& p : polys)
        if (SignedArea(p) < 0)
            std::reverse(p.begin(), p.end());
    return PolygonRegion(polys, WINDING, &limit);
}

// Handle values from 1 to SYSTEM_COLOR_COUNT are taken as system colour indexes plus one; anything
// else must be a live brush object.
GdiBrush* BrushFromHandle(HBRUSH h)
{
    // (HBRUSH)(COLOR_xxx + 1) names a system colour, as window classes do.
    auto v = reinterpret_cast<std::uintptr_t>(h);
    if (v > 0 && v <= SYSTEM_COLOR_COUNT)
        return GetSysColorBrush(int(v - 1));
    return As<GdiBrush>(h, OBJ_BRUSH);
}

// Each logical point is converted and rounded to a whole device pixel.
std::vector<DPoint> DevicePoints(const DeviceContext& dc, const POINT* pts, int count)
{
    std::vector<DPoint> out;
    for (int i = 0; i < count; ++i) {
        POINT p = ToDeviceRounded(dc, pts[i].X, pts[i].Y);
        out.push_back({double(p.X), double(p.Y)});
    }
    return out;
}

RECT NormalisedDevice(const DeviceContext& dc, int l, int t, int r, int b)
{
    return ToDeviceRect(dc, RECT{l, t, r, b});
}

// The corners at the pixel centres l..r-1 and t..b-1: RECT 0,0,4,3 gives (0,0), (3,0), (3,2),
// (0,2), so the outline stays inside the rectangle.
std::vector<DPoint> RectPath(const RECT& d)
{
    return {{double(d.Left), double(d.Top)},
            {double(d.Right - 1), double(d.Top)},
            {double(d.Right - 1), double(d.Bottom - 1)},
            {double(d.Left), double(d.Bottom - 1)}};
}

// Draws a rounded shape (ellipse when the radii are half the size) with pen and brush.
void DrawRoundShape(DeviceContext& dc, const RECT& d, double ew, double eh, bool ellipse)
{
    // Nothing is drawn for an empty or inverted rectangle.
    if (d.Right <= d.Left || d.Bottom <= d.Top)
        return;
    // A vector surface gets the outline polygon filled and stroked; the region fill is used only
    // when the vector fill reports it did not paint.
    if (DrawsVectors(dc)) {
        auto outline = RoundRectPoints(d, ew, eh, ellipse);
        if (!VectorFill(dc, {outline}, ALTERNATE)) {
            TRect limit = ClipLimit(dc);
            FillDeviceRegion(dc, PolygonRegion({outline}, ALTERNATE, &limit));
        }
        StrokeDevicePolyline(dc, outline, true);
        return;
    }
    // One row beyond the visible ones on each side keeps the outline rule right at the edges.
    TRect limit = ClipLimit(dc);
    // ew and eh are full corner sizes, so the radius is (size - 1) / 2; `shrink` moves the radius
    // with the rectangle when a wide pen grows or shrinks it, keeping the corners concentric.
    auto rows = [&](int l, int t, int r, int b, double shrink) {
        double rx = ellipse ? (double(r) - l - 1) / 2.0 : std::max(0.0, (ew - 1) / 2.0 - shrink);
        double ry = ellipse ? (double(b) - t - 1) / 2.0 : std::max(0.0, (eh - 1) / 2.0 - shrink);
        // Only rows within one of the limit box are made, so a huge ellipse costs only its visible
        // rows.
        return RoundRows(l, t, r, b, rx, ry, limit.Top - 1, limit.Bottom + 1);
    };
    Paint brush;
    bool fill = BrushPaint(dc, dc.S.Brush, brush);
    // Without a pen only the brush paints, over rows for l..r-2 and t..b-2, one pixel narrower and
    // shorter than the shape drawn with a pen.
    if (!PenVisible(dc)) {
        if (fill)
            PaintRegion(dc, RowsRegion(rows(d.Left, d.Top, d.Right - 1, d.Bottom - 1, 0)), brush, dc.S.Rop2);
        return;
    }
    int w = DevicePenWidth(dc);
    Region outline, interior;
    // A one-pixel pen splits the rows into the one-pixel outline and the interior the brush fills.
    if (w <= 1) {
        OutlineRows(rows(d.Left, d.Top, d.Right, d.Bottom, 0), outline, interior);
    } else {
        bool inside = dc.S.Pen->Kind() == PS_INSIDEFRAME;
        // A centred pen of width w reaches w / 2 outside and w - 1 - w / 2 further on the other
        // side; an inside-frame pen stays within. Width 5 gives lo 2 and hi 2.
        int lo = inside ? 0 : w / 2, hi = inside ? 0 : w - 1 - w / 2;
        // The outer edge: the rectangle grown by lo and hi, its radius grown by lo.
        Region outer = RowsRegion(rows(d.Left - lo, d.Top - lo, d.Right + hi, d.Bottom + hi, -double(lo)));
        // The interior: the outer rectangle shrunk by w on each side, its radius reduced to match;
        // width 5 puts it from l + 3, leaving a ring of pixels l - 2..l + 2.
        interior = RowsRegion(
            rows(d.Left - lo + w, d.Top - lo + w, d.Right + hi - w, d.Bottom + hi - w, double(w - lo)));
        outline = outer.Subtract(interior);
    }
    // The interior is filled before the outline is painted, so the pen lies over the brush.
    if (fill)
        PaintRegion(dc, interior, brush, dc.S.Rop2);
    Paint pen;
    pen.Color = ToPixel(PenColor(dc));
    PaintRegion(dc, outline, pen, dc.S.Rop2);
}

// Starts a new figure of device points in the DC's path.
void AddFigure(DeviceContext& dc, const std::vector<DPoint>& pts, bool closed)
{
    PathFigure f;
    for (const DPoint& p : pts)
        f.Points.push_back({p.X, p.Y});
    f.Closed = closed;
    dc.Path.push_back(std::move(f));
}

} // namespace

// The box of what the DC can show, from its device bounds narrowed by the update and clip boxes,
// padded by two pixels and held within ±65536.
TRect ClipLimit(const DeviceContext& dc)
{
    // The boxes of what EffectiveClip intersects (a box holding its box), without the work of
    // intersecting a complex clip for every shape.
    TRect b = DeviceBoundsRect(dc);
    auto within = [&b](const TRect& o) {
        b = {std::max(b.Left, o.Left), std::max(b.Top, o.Top), std::min(b.Right, o.Right),
             std::min(b.Bottom, o.Bottom)};
    };
    if (dc.Update)
        within(dc.Update->Box());
    if (dc.S.Clip)
        within(dc.S.Clip->Box());
    // Nothing visible resets the box to zero, which after padding leaves the 4 by 4 box around the
    // origin.
    if (b.Right <= b.Left || b.Bottom <= b.Top || (dc.Update && dc.Update->Empty()) ||
        (dc.S.Clip && dc.S.Clip->Empty()))
        b = {};
    return {std::max(b.Left - 2, -DefaultLimit), std::max(b.Top - 2, -DefaultLimit),
            std::min(b.Right + 2, DefaultLimit), std::min(b.Bottom + 2, DefaultLimit)};
}

Region PolygonRegion(const std::vector<std::vector<DPoint>>& polys, int fillMode, const TRect* limit)
{
    // Without a limit the scan covers ±65536 in each direction.
    const TRect& lim = limit ? *limit : WholeLimit;
    struct Edge {
        double X0, Y0, X1, Y1;
        int Dir;
    };
    std::vector<Edge> edges;
    double minY = 1e300, maxY = -1e300;
    for (const auto& poly : polys) {
        size_t n = poly.size();
        for (size_t i = 0; i < n; ++i) {
            DPoint a = poly[i], b = poly[(i + 1) % n];
            // Vertices are clamped to ±2^20 before use, so no edge, row or crossing value can
            // overflow.
            a.X = std::clamp(a.X, -double(CoordLimit), double(CoordLimit));
            a.Y = std::clamp(a.Y, -double(CoordLimit), double(CoordLimit));
            b.X = std::clamp(b.X, -double(CoordLimit), double(CoordLimit));
            b.Y = std::clamp(b.Y, -double(CoordLimit), double(CoordLimit));
            // Horizontal edges cross no row centre and are dropped.
            if (a.Y == b.Y)
                continue;
            // Each edge is stored top to bottom; Dir is +1 for an edge running down the figure and
            // -1 for one running up, for the winding count.
            edges.push_back(a.Y < b.Y ? Edge{a.X, a.Y, b.X, b.Y, 1} : Edge{b.X, b.Y, a.X, a.Y, -1});
            minY = std::min({minY, a.Y, b.Y});
            maxY = std::max({maxY, a.Y, b.Y});
        }
    }
    if (edges.empty())
        return {};
    // Edges in order of their top, so the row loop can bring them in with a single forward index.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.Y0 < b.Y0; });
    std::vector<std::pair<int, std::vector<std::pair<int, int>>>> rows;
    std::vector<std::pair<double, int>> xs;
    // Row y holds the pixels whose centres have y, from ceil(minY); an edge covers rows Y0 <= y <
    // Y1, so the top is included and the bottom not. The square (0,0)-(4,4) gives rows 0..3.
    int y0 = std::max(int(std::ceil(minY)), lim.Top), y1 = std::min(int(std::ceil(maxY)), lim.Bottom);
    // Only the edges a row crosses are visited on it: they join as the rows reach their top and
    // leave past their bottom, so an outline of many short edges costs its edges' rows, not its
    // edges times its rows.
    //
    // The crossings stay in the order of the row before, where they nearly always are: an insertion
    // sort puts them right in about one step each. Where many edges cross on one row, a full sort
    // takes over once the steps pass a few for each crossing. (Crossings at the same x may come in
    // either order: the spans between them are empty and the winding past them the same.)
    struct Crossing {
        double X;
        int Dir;
        const Edge* E;
    };
    std::vector<Crossing> active;
    auto byX = [](const Crossing& a, const Crossing& b) { return a.X < b.X; };
    size_t next = 0;
    for (int y = y0; y < y1; ++y) {
        // Edges whose top the row has reached join the active list.
        for (; next < edges.size() && edges[next].Y0 <= y; ++next)
            active.push_back({0, edges[next].Dir, &edges[next]});
        // Edges whose bottom the row has reached or passed leave it.
        active.erase(
            std::remove_if(active.begin(), active.end(), [y](const Crossing& c) { return y >= c.E->Y1; }),
            active.end());
        for (Crossing& c : active)
            c.X = c.E->X0 + (y - c.E->Y0) * (c.E->X1 - c.E->X0) / (c.E->Y1 - c.E->Y0);
        std::size_t steps = 0;
        // The insertion sort may take at most eight steps per crossing plus 64; past that it stops
        // and a full sort is done instead.
        const std::size_t most = 8 * active.size() + 64;
        for (std::size_t i = 1; i < active.size() && steps <= most; ++i) {
            const Crossing c = active[i];
            std::size_t j = i;
            for (; j > 0 && c.X < active[j - 1].X && ++steps <= most; --j)
                active[j] = active[j - 1];
            active[j] = c;
        }
        if (steps > most)
            std::sort(active.begin(), active.end(), byX);
        xs.clear();
        for (const Crossing& c : active)
            xs.push_back({c.X, c.Dir});
        std::vector<std::pair<int, int>> spans;
        int wind = 0;
        // Spans lie between neighbouring crossings; under WINDING a span is inside when the
        // running sum of directions is non-zero, under ALTERNATE when it follows an even-numbered
        // crossing.
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            wind += xs[i].second;
            bool inside = fillMode == WINDING ? wind != 0 : (i % 2) == 0;
            if (!inside)
                continue;
            // ceil of both ends keeps pixels with x0 <= x < x1, so the left edge is included and
            // the right not: the square (0,0)-(4,4) gives spans [0,4), 4 by 4 pixels.
            int a = std::max(int(std::ceil(xs[i].first)), lim.Left);
            int b = std::min(int(std::ceil(xs[i + 1].first)), lim.Right);
            if (a < b)
                spans.push_back({a, b});
        }
        // Rows with no span are left out of the region.
        if (!spans.empty())
            rows.push_back({y, std::move(spans)});
    }
    return Region::FromRows(std::move(rows));
}

// Radii are (size - 1) / 2 of the corner sizes, a negative size counting as zero: ew 10 gives 4.5.
Region RoundRectRegion(const RECT& r, int ew, int eh, const TRect* limit)
{
    const TRect& lim = limit ? *limit : WholeLimit;
    return RowsRegion(RoundRows(r.Left, r.Top, r.Right, r.Bottom, std::max(0, ew - 1) / 2.0,
                                std::max(0, eh - 1) / 2.0, lim.Top, lim.Bottom));
}

// The radii are half the rectangle less half a pixel, so RECT 0,0,10,10 has radii 4.5 and its
// first row covers 2..7.
Region EllipseRegion(const RECT& r, const TRect* limit)
{
    const TRect& lim = limit ? *limit : WholeLimit;
    return RowsRegion(RoundRows(r.Left, r.Top, r.Right, r.Bottom, (double(r.Right) - r.Left - 1) / 2.0,
                                (double(r.Bottom) - r.Top - 1) / 2.0, lim.Top, lim.Bottom));
}

bool PenVisible(const DeviceContext& dc)
{
    return dc.S.Pen && dc.S.Pen->Kind() != PS_NULL;
}

// Cosmetic pens are always one pixel wide; geometric ones scale by the x scale and round, held to
// 1..65536: width 3 at scale 2.5 gives 7.5, rounded to 8.
int DevicePenWidth(const DeviceContext& dc)
{
    const GdiPen* pen = dc.S.Pen;
    if (!pen || (pen->Style & PS_TYPE_MASK) != PS_GEOMETRIC)
        return 1;
    return int(std::clamp(std::lround(pen->Width * std::abs(ScaleX(dc))), 1L, long(1 << 16)));
}

COLORREF PenColor(const DeviceContext& dc)
{
    // A DC pen takes the colour set on the DC; without a pen the colour is 0.
    return dc.S.Pen && dc.S.Pen->DCPen ? dc.S.DCPenColor : (dc.S.Pen ? dc.S.Pen->Color : 0);
}

// The ellipse has centre (cx, cy) and radii rx, ry; r and b are the pixel indexes of its outline,
// not exclusive ends.
std::vector<DPoint> ArcPoints(double l, double t, double r, double b, double xs, double ys, double xe,
                              double ye, bool clockwise)
{
    double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
    // Angles measured counter-clockwise on the screen (y grows downwards).
    double a0 = std::atan2(-(ys - cy) * (rx ? rx : 1), (xs - cx) * (ry ? ry : 1));
    double a1 = std::atan2(-(ye - cy) * (rx ? rx : 1), (xe - cx) * (ry ? ry : 1));
    double sweep = clockwise ? a0 - a1 : a1 - a0;
    // Equal start and end angles sweep a full turn, which Ellipse relies on when it adds a closed
    // path.
    while (sweep <= 1e-9)
        sweep += 2 * Pi;
    // About one segment per pixel of half the arc's rough length, between 4 and 720: a full circle
    // of radius 10 gives (20 * 6.28) / 2, 62 segments and 63 points.
    int n = int(std::clamp((std::abs(rx) + std::abs(ry)) * sweep / 2, 4.0, 720.0));
    std::vector<DPoint> p;
    for (int i = 0; i <= n; ++i) {
        double a = a0 + (clockwise ? -sweep : sweep) * i / n;
        // Subtracting the sine puts positive angles up on the screen, where y grows downwards.
        p.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
    }
    return p;
}

std::vector<DPoint> BezierPoints(const std::vector<DPoint>& c)
{
    std::vector<DPoint> out;
    if (c.empty())
        return out;
    out.push_back(c[0]);
    // Cubic segments share their end points: controls 0..3, then 3..6 and so on; points after the
    // last full group of three are not used.
    for (size_t i = 0; i + 3 < c.size(); i += 3) {
        const DPoint &p0 = c[i], &p1 = c[i + 1], &p2 = c[i + 2], &p3 = c[i + 3];
        double len = std::hypot(p1.X - p0.X, p1.Y - p0.Y) + std::hypot(p2.X - p1.X, p2.Y - p1.Y) +
                     std::hypot(p3.X - p2.X, p3.Y - p2.Y);
        // Steps follow the control polygon's length, one per three pixels, held to 2..64: length
        // 90 gives 30 steps. The min keeps the int conversion in range.
        int n = std::clamp(int(std::min(len / 3, 1e6)), 2, 64);
        for (int k = 1; k <= n; ++k) {
            double t = double(k) / n, u = 1 - t;
            out.push_back(
                {u * u * u * p0.X + 3 * u * u * t * p1.X + 3 * u * t * t * p2.X + t * t * t * p3.X,
                 u * u * u * p0.Y + 3 * u * u * t * p1.Y + 3 * u * t * t * p2.Y + t * t * t * p3.Y});
        }
    }
    return out;
}

// Returns false when no path is open, which tells the caller to draw instead.
bool PathAddPolyline(DeviceContext& dc, const std::vector<DPoint>& pts, bool closed, bool continueFigure)
{
    if (!dc.PathOpen)
        return false;
    // Continuing an open figure skips the first point, which is the current position the figure is
    // taken to end at already.
    if (continueFigure && !dc.Path.empty() && !dc.Path.back().Closed) {
        for (size_t i = 1; i < pts.size(); ++i)
            dc.Path.back().Points.push_back({pts[i].X, pts[i].Y});
        dc.Path.back().Closed = closed;
    } else {
        AddFigure(dc, pts, closed);
    }
    return true;
}

// Three ways, tried in order: a vector surface strokes the points; a wide pen becomes a region; a
// thin pen steps pixel by pixel.
void StrokeDevicePolyline(DeviceContext& dc, const std::vector<DPoint>& pts, bool closed)
{
    if (pts.empty() || !PenVisible(dc) || !HasPixels(dc))
        return;
    if (VectorStroke(dc, pts, closed))
        return;
    int w = DevicePenWidth(dc);
    Paint pen;
    pen.Color = ToPixel(PenColor(dc));
    if (w > 1) {
        TRect limit = ClipLimit(dc);
        PaintRegion(dc, WidePolyline(pts, closed, w, dc.S.Pen->Style, limit), pen, dc.S.Rop2);
        return;
    }
    size_t n = pts.size();
    auto ip = [&](size_t i) {
        // Points are rounded and held within ±2^30 before becoming ints for the line walker.
        return POINT{
            int(std::clamp(std::lround(pts[i].X), -long(CoordLimit) * 1024, long(CoordLimit) * 1024)),
            int(std::clamp(std::lround(pts[i].Y), -long(CoordLimit) * 1024, long(CoordLimit) * 1024))};
    };
    TRect limit = ClipLimit(dc);
    // Every pixel the line steps on near the visible box, in order; skip(k) for the k steps not
    // visited.
    auto walk = [&](auto&& visit, auto&& skip) {
        for (size_t i = 0; i + 1 < n; ++i)
            ClippedLinePixels(ip(i).X, ip(i).Y, ip(i + 1).X, ip(i + 1).Y, limit, visit, skip);
        if (closed && n > 1)
            ClippedLinePixels(ip(n - 1).X, ip(n - 1).Y, ip(0).X, ip(0).Y, limit, visit, skip);
    };
    std::vector<int> pattern = StylePattern(*dc.S.Pen);
    std::int64_t period = 0;
    for (int d : pattern)
        period += d;
    // The pixels of one kind: on the pattern's dashes, or in its gaps. The pattern runs along the
    // whole line, the steps out of sight too, so what shows does not depend on the clip.
    auto dashes = [&](bool gaps, auto&& visit) {
        // A solid line has nothing in its gaps, and its steps out of sight need no counting.
        if (pattern.empty()) {
            if (!gaps)
                walk(visit, [](std::int64_t) {});
            return;
        }
        // seg is the pattern entry in effect and left its pixels still to go; odd entries are
        // gaps.
        size_t seg = 0;
        int left = pattern[0];
        auto step = [&] {
            if (--left == 0) {
                seg = (seg + 1) % pattern.size();
                left = pattern[seg];
            }
        };
        walk(
            [&](int x, int y) {
                // Each pixel goes to the visitor only when its entry is of the kind asked for; the
                // pattern advances either way.
                if ((seg % 2 == 1) == gaps)
                    visit(x, y);
                step();
            },
            // k steps out of sight move the pattern on by whole entries: the cost is the
            // pattern's entries, not its length in pixels.
            [&](std::int64_t k) {
                // Whole periods change nothing, so only the remainder is counted: with {18,6} and
                // 18 left, skipping 100 steps leaves 4, making 14 left in the first dash.
                for (k %= period; k >= left;) {
                    k -= left;
                    seg = (seg + 1) % pattern.size();
                    left = pattern[seg];
                }
                left -= int(k);
            });
    };
    // With an opaque background the gaps of a styled pen are painted in the background colour; a
    // solid pen has no gaps.
    const bool opaqueGaps = !pattern.empty() && dc.S.BkMode == OPAQUE;
    if (dc.S.Rop2 == R2_NOP)
        return;
    // Dashes in the pen colour first, then the gaps if they are painted at all.
    for (bool gaps : {false, true}) {
        if (gaps && !opaqueGaps)
            break;
        const std::uint32_t color = gaps ? ToPixel(dc.S.BkColor) : pen.Color;
        {
            // The painter lives only in this block; when it cannot paint directly, the pixels are
            // gathered again below and painted as a region.
            ThinLinePainter paint(dc, color, dc.S.Rop2, n > 2 || closed);
            if (paint.Direct()) {
                dashes(gaps, paint);
                paint.Finish();
                continue;
            }
        }
        // Printer pages with a raster operation they cannot draw: the pixels as a region.
        std::vector<POINT> px;
        // The same pattern walk, collecting pixels instead of painting them.
        dashes(gaps, [&](int x, int y) { px.push_back({x, y}); });
        Paint paint;
        paint.Color = color;
        PaintRegion(dc, PixelsRegion(px), paint, dc.S.Rop2);
    }
}

void FillDeviceRegion(DeviceContext& dc, const Region& shape)
{
    Paint brush;
    // When BrushPaint reports no paint, nothing is drawn.
    if (BrushPaint(dc, dc.S.Brush, brush))
        PaintRegion(dc, shape, brush, dc.S.Rop2);
}

} // namespace gdi

using namespace gdi;

BOOL MoveToEx(HDC dc, int x, int y, POINT* old)
{
    if (!IsLiveDC(dc))
        return FALSE;
    RecordScope rec(dc, MetaOp::MoveTo, {x, y});
    // The old position is the logical one, as it was before this call.
    if (old)
        *old = dc->S.CurPos;
    dc->S.CurPos = {x, y};
    // Inside a path, moving starts a new one-point figure at the device position; later lines
    // continue it.
    if (dc->PathOpen) {
        POINT p = ToDeviceRounded(*dc, x, y);
        AddFigure(*dc, {{double(p.X), double(p.Y)}}, false);
    }
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y)
{
    if (!IsLiveDC(dc))
        return FALSE;
    RecordScope rec(dc, MetaOp::LineTo, {x, y});
    // The current position is converted when used, so a change of mapping between calls moves the
    // start.
    POINT a = ToDeviceRounded(*dc, dc->S.CurPos.X, dc->S.CurPos.Y), b = ToDeviceRounded(*dc, x, y);
    std::vector<DPoint> pts{{double(a.X), double(a.Y)}, {double(b.X), double(b.Y)}};
    // The current position moves before the line is added or drawn, so it is updated whichever way
    // the line goes.
    dc->S.CurPos = {x, y};
    if (PathAddPolyline(*dc, pts, false, true))
        return TRUE;
    StrokeDevicePolyline(*dc, pts, false);
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* pts, int count)
{
    // A polyline needs at least two points; it starts a figure of its own and does not move the
    // current position.
    if (!IsLiveDC(dc) || !pts || count < 2)
        return FALSE;
    RecordScope rec(dc, MetaOp::Polyline);
    AddPoints(rec.Last(), pts, count);
    auto dp = DevicePoints(*dc, pts, count);
    if (PathAddPolyline(*dc, dp, false, false))
        return TRUE;
    StrokeDevicePolyline(*dc, dp, false);
    return TRUE;
}

BOOL PolylineTo(HDC dc, const POINT* pts, DWORD count)
{
    // At most 2^24 points are taken, bounding the memory the copy below can use.
    if (!IsLiveDC(dc) || !pts || count < 1 || count > (1u << 24))
        return FALSE;
    RecordScope rec(dc, MetaOp::PolylineTo);
    AddPoints(rec.Last(), pts, int(count));
    // The current position is prepended so the first segment runs from it.
    std::vector<POINT> all{dc->S.CurPos};
    all.insert(all.end(), pts, pts + count);
    auto dp = DevicePoints(*dc, all.data(), int(all.size()));
    dc->S.CurPos = pts[count - 1];
    if (PathAddPolyline(*dc, dp, false, true))
        return TRUE;
    StrokeDevicePolyline(*dc, dp, false);
    return TRUE;
}

BOOL PolyPolygon(HDC dc, const POINT* pts, const INT* counts, int polygons)
{
    if (!IsLiveDC(dc) || !pts || !counts || polygons <= 0)
        return FALSE;
    std::vector<std::vector<DPoint>> polys;
    const POINT* p = pts;
    for (int i = 0; i < polygons; ++i) {
        // Any polygon of fewer than two points fails the whole call before anything is added or
        // drawn.
        if (counts[i] < 2)
            return FALSE;
        polys.push_back(DevicePoints(*dc, p, counts[i]));
        p += counts[i];
    }
    if (dc->PathOpen) {
        for (auto& poly : polys)
            AddFigure(*dc, poly, true);
        return TRUE;
    }
    TRect limit = ClipLimit(*dc);
    // All polygons are filled as one region, so the fill mode decides where they overlap; each is
    // then stroked closed on top.
    if (!VectorFill(*dc, polys, dc->S.PolyFillMode))
        FillDeviceRegion(*dc, PolygonRegion(polys, dc->S.PolyFillMode, &limit));
    for (auto& poly : polys)
        StrokeDevicePolyline(*dc, poly, true);
    return TRUE;
}

BOOL Polygon(HDC dc, const POINT* pts, int count)
{
    if (!IsLiveDC(dc) || !pts || count < 2)
        return FALSE;
    RecordScope rec(dc, MetaOp::Polygon);
    AddPoints(rec.Last(), pts, count);
    // Recorded here once as a polygon; PolyPolygon itself makes no record.
    return PolyPolygon(dc, pts, &count, 1);
}

BOOL PolyBezier(HDC dc, const POINT* pts, DWORD count)
{
    // A Bezier run needs one start point and three more per segment (4, 7, 10, ...), at most 65536
    // points.
    if (!IsLiveDC(dc) || !pts || count < 4 || (count - 1) % 3 != 0 || count > (1u << 16))
        return FALSE;
    RecordScope rec(dc, MetaOp::PolyBezier);
    AddPoints(rec.Last(), pts, int(count));
    auto flat = BezierPoints(DevicePoints(*dc, pts, int(count)));
    if (PathAddPolyline(*dc, flat, false, false))
        return TRUE;
    StrokeDevicePolyline(*dc, flat, false);
    return TRUE;
}

BOOL PolyBezierTo(HDC dc, const POINT* pts, DWORD count)
{
    // Starting from the current position, each segment takes exactly three points.
    if (!IsLiveDC(dc) || !pts || count < 3 || count % 3 != 0 || count > (1u << 16))
        return FALSE;
    RecordScope rec(dc, MetaOp::PolyBezierTo);
    AddPoints(rec.Last(), pts, int(count));
    std::vector<POINT> all{dc->S.CurPos};
    all.insert(all.end(), pts, pts + count);
    auto flat = BezierPoints(DevicePoints(*dc, all.data(), int(all.size())));
    dc->S.CurPos = pts[count - 1];
    if (PathAddPolyline(*dc, flat, false, true))
        return TRUE;
    StrokeDevicePolyline(*dc, flat, false);
    return TRUE;
}

BOOL Rectangle(HDC dc, int l, int t, int r, int b)
{
    if (!IsLiveDC(dc))
        return FALSE;
    RecordScope rec(dc, MetaOp::Rectangle, {l, t, r, b});
    RECT d = NormalisedDevice(*dc, l, t, r, b);
    // A rectangle empty after conversion succeeds without drawing.
    if (d.Right <= d.Left || d.Bottom <= d.Top)
        return TRUE;
    auto path = RectPath(d);
    if (dc->PathOpen) {
        AddFigure(*dc, path, true);
        return TRUE;
    }
    // A wide inside-frame pen runs on a path inset by half its width less half a pixel: width 5
    // puts the path two pixels in, and the pen's 2.5 each side covers pixels l..l+4.
    if (PenVisible(*dc) && dc->S.Pen->Kind() == PS_INSIDEFRAME && DevicePenWidth(*dc) > 1) {
        // The pen stays inside the rectangle.
        double h = DevicePenWidth(*dc) / 2.0 - 0.5;
        path = {{d.Left + h, d.Top + h},
                {d.Right - 1 - h, d.Top + h},
                {d.Right - 1 - h, d.Bottom - 1 - h},
                {d.Left + h, d.Bottom - 1 - h}};
    }
    TRect limit = ClipLimit(*dc);
    // The fill uses the same path as the pen, so with an inset path the fill is inset too.
    if (!VectorFill(*dc, {path}, ALTERNATE))
        FillDeviceRegion(*dc, PolygonRegion({path}, ALTERNATE, &limit));
    StrokeDevicePolyline(*dc, path, true);
    return TRUE;
}

BOOL RoundRect(HDC dc, int l, int t, int r, int b, int w, int h)
{
    if (!IsLiveDC(dc))
        return FALSE;
    RecordScope rec(dc, MetaOp::RoundRect, {l, t, r, b, w, h});
    RECT d = NormalisedDevice(*dc, l, t, r, b);
    // Corner sizes scale with the mapping, in absolute value, so a flipped axis does not make them
    // negative.
    double ew = std::abs(w * ScaleX(*dc)), eh = std::abs(h * ScaleY(*dc));
    // Inside a path the figure added is the rectangle outline from RectPath, without rounded
    // corners.
    if (dc->PathOpen) {
        AddFigure(*dc, RectPath(d), true);
        return TRUE;
    }
    DrawRoundShape(*dc, d, ew, eh, false);
    return TRUE;
}

BOOL Ellipse(HDC dc, int l, int t, int r, int b)
{
    if (!IsLiveDC(dc))
        return FALSE;
    RecordScope rec(dc, MetaOp::Ellipse, {l, t, r, b});
    RECT d = NormalisedDevice(*dc, l, t, r, b);
    if (dc->PathOpen) {
        // A full-turn arc starting and ending at the middle of the right edge; equal angles make
        // ArcPoints sweep all the way round.
        AddFigure(*dc,
                  ArcPoints(d.Left, d.Top, d.Right - 1, d.Bottom - 1, d.Right,
                            (double(d.Top) + d.Bottom) / 2.0, d.Right, (double(d.Top) + d.Bottom) / 2.0,
                            false),
                  true);
        return TRUE;
    }
    // Zero corner sizes are passed, since the ellipse flag makes the radii half the rectangle.
    DrawRoundShape(*dc, d, 0, 0, true);
    return TRUE;
}

namespace {

enum class ArcKind { Arc, ArcTo, Chord, Pie };

BOOL DoArc(HDC dc, ArcKind kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    if (!IsLiveDC(dc))
        return FALSE;
    RECT d = NormalisedDevice(*dc, l, t, r, b);
    // Start and end points stay unrounded, as they only give directions from the centre.
    DPoint s = ToDevice(*dc, xs, ys), e = ToDevice(*dc, xe, ye);
    bool clockwise = dc->S.ArcDirection == AD_CLOCKWISE;
    // Arcs run on the outline path through the pixels l..r-1.
    auto arc = ArcPoints(d.Left, d.Top, d.Right - 1, d.Bottom - 1, s.X, s.Y, e.X, e.Y, clockwise);
    DPoint centre{(double(d.Left) + d.Right - 1) / 2.0, (double(d.Top) + d.Bottom - 1) / 2.0};
    std::vector<DPoint> shape = arc;
    // A pie adds the centre, so closing the shape draws both radii; a chord closes straight
    // across.
    if (kind == ArcKind::Pie)
        shape.push_back(centre);
    if (kind == ArcKind::ArcTo) {
        POINT cp = ToDeviceRounded(*dc, dc->S.CurPos.X, dc->S.CurPos.Y);
        // ArcTo draws a line from the current position to the arc's start, then moves the current
        // position to the arc's end, rounded back to logical units.
        shape.insert(shape.begin(), {double(cp.X), double(cp.Y)});
        DPoint last = ToLogical(*dc, arc.back().X, arc.back().Y);
        dc->S.CurPos = {int(std::lround(last.X)), int(std::lround(last.Y))};
    }
    bool closed = kind == ArcKind::Chord || kind == ArcKind::Pie;
    if (dc->PathOpen) {
        PathAddPolyline(*dc, shape, closed, kind == ArcKind::ArcTo);
        return TRUE;
    }
    // Only chords and pies are filled; arcs are just stroked.
    if (closed && !VectorFill(*dc, {shape}, ALTERNATE)) {
        TRect limit = ClipLimit(*dc);
        FillDeviceRegion(*dc, PolygonRegion({shape}, ALTERNATE, &limit));
    }
    StrokeDevicePolyline(*dc, shape, closed);
    return TRUE;
}

} // namespace

// Recorded before drawing; ArcTo makes no record of its own.
BOOL Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    RecordScope rec(dc, MetaOp::Arc, {l, t, r, b, xs, ys, xe, ye});
    return DoArc(dc, ArcKind::Arc, l, t, r, b, xs, ys, xe, ye);
}

BOOL ArcTo(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    return DoArc(dc, ArcKind::ArcTo, l, t, r, b, xs, ys, xe, ye);
}

BOOL Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    RecordScope rec(dc, MetaOp::Chord, {l, t, r, b, xs, ys, xe, ye});
    return DoArc(dc, ArcKind::Chord, l, t, r, b, xs, ys, xe, ye);
}

BOOL Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    RecordScope rec(dc, MetaOp::Pie, {l, t, r, b, xs, ys, xe, ye});
    return DoArc(dc, ArcKind::Pie, l, t, r, b, xs, ys, xe, ye);
}

int FillRect(HDC dc, const RECT* r, HBRUSH hbr)
{
    // The brush handle is resolved first, so a system colour index works like a brush.
    GdiBrush* brush = BrushFromHandle(hbr);
    if (!IsLiveDC(dc) || !r || !brush)
        return 0;
    // On a recording DC the brush is selected for the length of the record, inside SaveDC and
    // RestoreDC, so the record carries it and the DC's own selection is unchanged afterwards.
    if (dc->Recorder) {
        // Recorded with the brush's description so that playback paints the same.
        SaveDC(dc);
        SelectObject(dc, brush);
        {
            RecordScope rec(dc, MetaOp::FillRect, {r->Left, r->Top, r->Right, r->Bottom});
        }
        RestoreDC(dc, -1);
        return 1;
    }
    Paint paint;
    if (BrushPaint(*dc, brush, paint))
        PaintRegion(*dc, Region(ToDeviceRect(*dc, *r)), paint, R2_COPYPEN);
    return 1;
}

int FrameRect(HDC dc, const RECT* r, HBRUSH hbr)
{
    GdiBrush* brush = BrushFromHandle(hbr);
    if (!IsLiveDC(dc) || !r || !brush)
        return 0;
    RECT d = ToDeviceRect(*dc, *r);
    if (d.Right <= d.Left || d.Bottom <= d.Top)
        return 1;
    if (dc->Recorder) {
        SaveDC(dc);
        SelectObject(dc, brush);
        {
            RecordScope rec(dc, MetaOp::FrameRect, {r->Left, r->Top, r->Right, r->Bottom});
        }
        RestoreDC(dc, -1);
        return 1;
    }
    // The frame is one pixel wide: RECT 0,0,4,3 minus 1,1,3,2 leaves 10 of its 12 pixels.
    Region frame = Region(d).Subtract(Region(RECT{d.Left + 1, d.Top + 1, d.Right - 1, d.Bottom - 1}));
    Paint paint;
    if (BrushPaint(*dc, brush, paint))
        PaintRegion(*dc, frame, paint, R2_COPYPEN);
    return 1;
}

BOOL InvertRect(HDC dc, const RECT* r)
{
    if (!IsLiveDC(dc) || !r)
        return FALSE;
    RecordScope rec(dc, MetaOp::InvertRect, {r->Left, r->Top, r->Right, r->Bottom});
    // R2_NOT ignores the paint and inverts each pixel of the rectangle.
    PaintRegion(*dc, Region(ToDeviceRect(*dc, *r)), Paint{}, R2_NOT);
    return TRUE;
}

namespace {

// The region is converted rectangle by rectangle and rebuilt from the results.
Region LogicalRegionToDevice(const DeviceContext& dc, const Region& rgn)
{
    std::vector<TRect> rects = rgn.Rects();
    for (TRect& t : rects)
        t = ToDeviceRect(dc, t);
    return Region::FromRects(rects);
}

} // namespace

BOOL FillRgn(HDC dc, HRGN hrgn, HBRUSH hbr)
{
    auto* rgn = As<GdiRegion>(hrgn, OBJ_REGION);
    GdiBrush* brush = BrushFromHandle(hbr);
    if (!IsLiveDC(dc) || !rgn || !brush)
        return FALSE;
    Paint paint;
    if (BrushPaint(*dc, brush, paint))
        PaintRegion(*dc, LogicalRegionToDevice(*dc, rgn->Rgn), paint, R2_COPYPEN);
    return TRUE;
}

BOOL PaintRgn(HDC dc, HRGN hrgn)
{
    // PaintRgn fills with the brush selected into the DC.
    return IsLiveDC(dc) ? FillRgn(dc, hrgn, dc->S.Brush) : FALSE;
}

BOOL FrameRgn(HDC dc, HRGN hrgn, HBRUSH hbr, int w, int h)
{
    auto* rgn = As<GdiRegion>(hrgn, OBJ_REGION);
    GdiBrush* brush = BrushFromHandle(hbr);
    if (!IsLiveDC(dc) || !rgn || !brush || w < 0 || h < 0)
        return FALSE;
    Region r = LogicalRegionToDevice(*dc, rgn->Rgn);
    // The frame: pixels of the region within w, h of a pixel outside it.
    Region inner = r;
    for (int dx : {-w, w}) {
        Region s = r;
        s.Offset(dx, 0);
        inner = inner.Intersect(s);
    }
    for (int dy : {-h, h}) {
        Region s = r;
        s.Offset(0, dy);
        inner = inner.Intersect(s);
    }
    Paint paint;
    if (BrushPaint(*dc, brush, paint))
        PaintRegion(*dc, r.Subtract(inner), paint, R2_COPYPEN);
    return TRUE;
}

BOOL InvertRgn(HDC dc, HRGN hrgn)
{
    auto* rgn = As<GdiRegion>(hrgn, OBJ_REGION);
    if (!IsLiveDC(dc) || !rgn)
        return FALSE;
    PaintRegion(*dc, LogicalRegionToDevice(*dc, rgn->Rgn), Paint{}, R2_NOT);
    return TRUE;
}

BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type)
{
    if (!IsLiveDC(dc) || !HasPixels(*dc))
        return FALSE;
    POINT p = ToDeviceRounded(*dc, x, y);
    // The fill is confined to the DC's effective clip, and the start point must lie in it.
    Region clip = EffectiveClip(*dc);
    TRect box = clip.Box();
    if (!clip.Contains(p.X, p.Y))
        return FALSE;
    // Only the low 24 bits of the colour and of each pixel are compared.
    std::uint32_t target = ToPixel(color & 0xFFFFFF);
    int w = box.Width(), h = box.Height();
    // One byte per pixel of the clip box marks pixels already filled, so each is taken once.
    std::vector<std::uint8_t> seen(size_t(w) * h, 0);
    std::vector<std::pair<int, std::vector<std::pair<int, int>>>> rows;
    {
        PixelAccess px(*dc);
        if (!px.Valid())
            return FALSE;
        // A pixel can be filled when it is inside the box and clip, not yet taken, and matches the
        // colour (FLOODFILLSURFACE) or differs from it (border mode, where the colour stops the
        // fill).
        auto fillable = [&](int fx, int fy) {
            if (fx < box.Left || fy < box.Top || fx >= box.Right || fy >= box.Bottom)
                return false;
            if (seen[size_t(fy - box.Top) * w + (fx - box.Left)] || !clip.Contains(fx, fy))
                return false;
            std::uint32_t c = px.Row(fy)[fx] & 0xFFFFFF;
            return type == FLOODFILLSURFACE ? c == target : c != target;
        };
        // A start pixel that cannot be filled fails the call.
        if (!fillable(p.X, p.Y))
            return FALSE;
        std::vector<POINT> stack{p};
        while (!stack.empty()) {
            POINT q = stack.back();
            stack.pop_back();
            // Points pushed more than once are dropped here once their row has been taken.
            if (!fillable(q.X, q.Y))
                continue;
            // The run through the popped point is widened both ways as far as pixels can be
            // filled.
            int l = q.X, r = q.X;
            while (fillable(l - 1, q.Y))
                --l;
            while (fillable(r + 1, q.Y))
                ++r;
            for (int i = l; i <= r; ++i)
                seen[size_t(q.Y - box.Top) * w + (i - box.Left)] = 1;
            rows.push_back({q.Y, {{l, r + 1}}});
            // Every fillable pixel directly above and below the run is pushed, to start runs on
            // those rows.
            for (int ny : {q.Y - 1, q.Y + 1})
                for (int i = l; i <= r; ++i)
                    if (fillable(i, ny))
                        stack.push_back({i, ny});
        }
    }
    // The region is painted with the current brush after the pixel access above has ended.
    FillDeviceRegion(*dc, Region::FromRows(std::move(rows)));
    return TRUE;
}

// ---- Paths ----

BOOL BeginPath(HDC dc)
{
    if (!IsLiveDC(dc))
        return FALSE;
    RecordScope rec(dc, MetaOp::BeginPath);
    // Beginning a path throws away any path open or finished before.
    dc->PathOpen = true;
    dc->PathDone = false;
    dc->Path.clear();
    return TRUE;
}

BOOL EndPath(HDC dc)
{
    if (!IsLiveDC(dc) || !dc->PathOpen)
        return FALSE;
    RecordScope rec(dc, MetaOp::EndPath);
    // Ending the path keeps its figures for the fill, stroke, clip and query calls.
    dc->PathOpen = false;
    dc->PathDone = true;
    return TRUE;
}

BOOL AbortPath(HDC dc)
{
    if (!IsLiveDC(dc))
        return FALSE;
    RecordScope rec(dc, MetaOp::AbortPath);
    // Both flags are cleared and the figures dropped.
    dc->PathOpen = dc->PathDone = false;
    dc->Path.clear();
    return TRUE;
}

BOOL CloseFigure(HDC dc)
{
    if (!IsLiveDC(dc) || !dc->PathOpen || dc->Path.empty())
        return FALSE;
    RecordScope rec(dc, MetaOp::CloseFigure);
    // Only the latest figure closes; the path stays open for more.
    dc->Path.back().Closed = true;
    return TRUE;
}

BOOL FlattenPath(HDC dc)
{
    // Figures are already straight segments, since curves and arcs are flattened when added, so
    // there is nothing to do beyond checking for a finished path.
    return IsLiveDC(dc) && dc->PathDone;
}

namespace {

// Figures of fewer than two points have no area and are left out.
std::vector<std::vector<DPoint>> PathPolygons(const DeviceContext& dc)
{
    std::vector<std::vector<DPoint>> polys;
    for (const PathFigure& f : dc.Path) {
        std::vector<DPoint> poly;
        for (auto [x, y] : f.Points)
            poly.push_back({x, y});
        if (poly.size() >= 2)
            polys.push_back(std::move(poly));
    }
    return polys;
}

BOOL UsePath(HDC dc, bool fill, bool stroke)
{
    if (!IsLiveDC(dc) || !dc->PathDone)
        return FALSE;
    // The fill covers all figures together under the DC's fill mode.
    if (fill && !VectorFill(*dc, PathPolygons(*dc), dc->S.PolyFillMode)) {
        TRect limit = ClipLimit(*dc);
        FillDeviceRegion(*dc, PolygonRegion(PathPolygons(*dc), dc->S.PolyFillMode, &limit));
    }
    if (stroke)
        for (const PathFigure& f : dc->Path) {
            std::vector<DPoint> pts;
            for (auto [x, y] : f.Points)
                pts.push_back({x, y});
            // When filling as well, every figure is stroked closed, matching the filled outline.
            StrokeDevicePolyline(*dc, pts, f.Closed || fill);
        }
    // Using the path consumes it.
    dc->Path.clear();
    dc->PathDone = false;
    return TRUE;
}

} // namespace

BOOL FillPath(HDC dc)
{
    RecordScope rec(dc, MetaOp::FillPath);
    return UsePath(dc, true, false);
}

BOOL StrokePath(HDC dc)
{
    RecordScope rec(dc, MetaOp::StrokePath);
    return UsePath(dc, false, true);
}

BOOL StrokeAndFillPath(HDC dc)
{
    RecordScope rec(dc, MetaOp::StrokeAndFillPath);
    return UsePath(dc, true, true);
}

HRGN PathToRegion(HDC dc)
{
    if (!IsLiveDC(dc) || !dc->PathDone)
        return nullptr;
    auto* rgn = new GdiRegion;
    // No limit is given, so the region spans up to ±65536 in device pixels, whatever the clip.
    rgn->Rgn = PolygonRegion(PathPolygons(*dc), dc->S.PolyFillMode);
    RegisterObject(rgn);
    // Converting to a region consumes the path as well.
    dc->Path.clear();
    dc->PathDone = false;
    return rgn;
}

BOOL SelectClipPath(HDC dc, int mode)
{
    if (!IsLiveDC(dc) || !dc->PathDone)
        return FALSE;
    RecordScope rec(dc, MetaOp::SelectClipPath, {mode});
    // PathToRegion consumes the path; the region made from it is held for the clip call only.
    const TOwnedRegion rgn(PathToRegion(dc));
    int r = ExtSelectClipRgn(dc, rgn.get(), mode);
    return r != ERROR;
}

int GetPath(HDC dc, POINT* pts, BYTE* types, int size)
{
    if (!IsLiveDC(dc) || !dc->PathDone)
        return -1;
    int n = 0;
    for (const PathFigure& f : dc->Path)
        n += int(f.Points.size());
    // A size of zero or a missing buffer asks only for the point count.
    if (size == 0 || !pts || !types)
        return n;
    // A buffer too small for every point fails with -1 and writes nothing.
    if (size < n)
        return -1;
    int i = 0;
    for (const PathFigure& f : dc->Path)
        for (size_t k = 0; k < f.Points.size(); ++k, ++i) {
            // Points return in logical units, rounded to whole ones.
            DPoint l = ToLogical(*dc, f.Points[k].first, f.Points[k].second);
            pts[i] = {int(std::lround(l.X)), int(std::lround(l.Y))};
            // The first point of each figure moves there and the others draw lines; the last point
            // of a closed figure is also marked as closing it.
            types[i] = k == 0 ? PT_MOVETO : PT_LINETO;
            if (f.Closed && k + 1 == f.Points.size())
                types[i] |= PT_CLOSEFIGURE;
        }
    return n;
}
