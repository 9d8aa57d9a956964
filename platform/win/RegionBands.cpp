/*
 * Keeps a region as horizontal bands over one shared array of x intervals, and builds, combines,
 * clips and queries it. Every builder pushes a band's intervals onto Spans and then calls
 * CloseBand. CloseBand drops an empty band, or stretches the band above when it touches it with
 * equal intervals, so equal pixel sets end up with equal arrays and operator== can compare them
 * directly. Combine sweeps both operands from top to bottom, cuts at every band edge of either
 * one, and hands each strip's two interval lists to CombineIntervals. Building and combining add
 * what they visit to the per-thread Work counter.
 */
#include "platform/win/RegionBands.h"

#include <algorithm>
#include <climits>

namespace gdi {

namespace {

using Span = Region::Span;

// Whether a point that is in A (inA) and in B (inB) belongs to the result of op; for example, Diff
// keeps the points of A that B lacks.
bool Inside(Region::Op op, bool inA, bool inB)
{
    switch (op) {
    case Region::And:
        return inA && inB;
    case Region::Or:
        return inA || inB;
    case Region::Xor:
        return inA != inB;
    case Region::Diff:
        return inA && !inB;
    }
    // Reached only for a value outside the four operations, and then nothing is kept.
    return false;
}

// Combines two sorted lists of disjoint intervals with a boolean operation by walking their
// edges in order, appending the result to out (touching results are joined).
void CombineIntervals(std::span<const Span> a, std::span<const Span> b, Region::Op op, std::vector<Span>& out,
                      std::size_t first)
{
    // ia and ib index the current interval of each list; inA and inB tell whether the sweep is
    // inside it. Example with Xor, a = [0,4) and b = [2,6): a run opens at 0; at 2 both are in, so
    // [0,2) is pushed; at 4 only b is in, so a run opens at 4; at 6 nothing is in, so [4,6) is
    // pushed.
    std::size_t ia = 0, ib = 0;
    bool inA = false, inB = false, in = false;
    int start = 0;
    for (;;) {
        // A list's next edge is the end of its current interval while the sweep is inside it,
        // otherwise its start. An exhausted list gives INT_MAX, and when both are exhausted the
        // walk ends.
        const int nextA = ia < a.size() ? (inA ? a[ia].second : a[ia].first) : INT_MAX;
        const int nextB = ib < b.size() ? (inB ? b[ib].second : b[ib].first) : INT_MAX;
        const int x = std::min(nextA, nextB);
        if (x == INT_MAX)
            break;
        // Both lists may have an edge at the same x and are toggled together, so where an interval
        // of A ends exactly as one of B starts, no gap and no zero-width piece appear.
        if (nextA == x) {
            if (inA)
                ++ia;
            inA = !inA;
        }
        if (nextB == x) {
            if (inB)
                ++ib;
            inB = !inB;
        }
        const bool now = Inside(op, inA, inB);
        // An output interval opens or closes only when the result changes at x.
        if (now == in)
            continue;
        in = now;
        // A closing run extends the previous output interval when that one ended exactly where
        // this run began. The check out.size() > first keeps such joins inside this band, so they
        // never reach the band before it.
        if (in) {
            start = x;
        } else if (out.size() > first && out.back().second == start) {
            out.back().second = x;
        } else {
            out.push_back({start, x});
        }
    }
}

} // namespace

std::int64_t& Region::Work()
{
    // The counter is thread-local, so threads keep separate tallies; it starts at zero on each
    // thread and is returned by reference so callers can add to it or reset it.
    thread_local std::int64_t work = 0;
    return work;
}

Region::Region(const TRect& r)
{
    // A rectangle with no width or no height gives the empty region, which has no bands.
    if (r.Left < r.Right && r.Top < r.Bottom) {
        Spans.push_back({r.Left, r.Right});
        Bands.push_back({r.Top, r.Bottom, 0, 1});
    }
}

// first is where this band's intervals begin in Spans; the band always goes below every band
// already in Bands. Example: band 0..1 holding [0,5) is closed, then band 1..2 holding [0,5)
// closes: the earlier band grows to 0..2 and the new copy is cut from Spans.
void Region::CloseBand(int top, int bottom, std::size_t first)
{
    const std::size_t last = Spans.size();
    // An empty band, or a height range with no rows, leaves nothing behind, so Spans stays packed
    // band after band.
    if (first == last || top >= bottom) {
        Spans.resize(first);
        return;
    }
    if (!Bands.empty()) {
        Slice& prev = Bands.back();
        if (prev.Bottom == top && prev.Last - prev.First == last - first &&
            std::equal(Spans.begin() + prev.First, Spans.begin() + prev.Last, Spans.begin() + first)) {
            prev.Bottom = bottom;
            Spans.resize(first);
            return;
        }
    }
    Bands.push_back({top, bottom, std::uint32_t(first), std::uint32_t(last)});
}

// Bands are ordered and never overlap, so their bottoms rise and a binary search works. Example:
// with bands 0..2 and 5..8, y = 2 gives index 1, a band that does not hold y, so callers check its
// Top. Past the last band the result is Bands.size().
std::size_t Region::FirstBandBelow(int y) const
{
    return std::size_t(
        std::partition_point(Bands.begin(), Bands.end(), [y](const Slice& s) { return s.Bottom <= y; }) -
        Bands.begin());
}

Region Region::FromRows(std::vector<std::pair<int, std::vector<Span>>> rows)
{
    // Rows that share a y are gathered into one list below, so their order after this sort does
    // not matter.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Work() += std::int64_t(rows.size());
    Region out;
    std::vector<Span> all;
    std::size_t i = 0;
    while (i < rows.size()) {
        int y = rows[i].first;
        all.clear();
        while (i < rows.size() && rows[i].first == y) {
            all.insert(all.end(), rows[i].second.begin(), rows[i].second.end());
            ++i;
        }
        std::sort(all.begin(), all.end());
        const std::size_t first = out.Spans.size();
        for (auto [a, b] : all) {
            if (a >= b)
                continue;
            // Sorted by start, the intervals join in one pass; because of a <= back, touching ones
            // merge too, so [0,3), [3,5), [4,9) become [0,9). Empty or reversed intervals are
            // skipped.
            if (out.Spans.size() > first && a <= out.Spans.back().second)
                out.Spans.back().second = std::max(out.Spans.back().second, b);
            else
                out.Spans.push_back({a, b});
        }
        Work() += std::int64_t(all.size());
        // Each y becomes a band one pixel high. CloseBand joins equal rows that lie one above
        // another, and a y with no row leaves a gap.
        out.CloseBand(y, y + 1, first);
    }
    return out;
}

Region Region::FromRects(std::span<const TRect> rects)
{
    // The leaves: each run of rectangles sharing their top and bottom is one band.
    std::vector<Region> level;
    std::vector<Span> xs;
    for (std::size_t i = 0; i < rects.size();) {
        const int top = rects[i].Top, bottom = rects[i].Bottom;
        xs.clear();
        // Only neighbouring rectangles with the same top and bottom form one leaf. The same band
        // appearing again further on gives another leaf, which the Or joins below merge.
        for (; i < rects.size() && rects[i].Top == top && rects[i].Bottom == bottom; ++i)
            if (rects[i].Left < rects[i].Right)
                xs.push_back({rects[i].Left, rects[i].Right});
        if (top >= bottom || xs.empty())
            continue;
        Work() += std::int64_t(xs.size());
        std::sort(xs.begin(), xs.end());
        Region band;
        for (auto [a, b] : xs) {
            if (!band.Spans.empty() && a <= band.Spans.back().second)
                band.Spans.back().second = std::max(band.Spans.back().second, b);
            else
                band.Spans.push_back({a, b});
        }
        // A leaf holds one band, whose slice runs from 0 over all of its joined intervals.
        band.Bands.push_back({top, bottom, 0, std::uint32_t(band.Spans.size())});
        level.push_back(std::move(band));
    }
    // Joined in pairs, level by level: every level visits each span once.
    while (level.size() > 1) {
        std::vector<Region> next;
        // Five leaves become three, then two, then one.
        next.reserve((level.size() + 1) / 2);
        for (std::size_t i = 0; i + 1 < level.size(); i += 2)
            next.push_back(Combine(level[i], level[i + 1], Or));
        // With an odd count, the last region moves to the next level unchanged.
        if (level.size() % 2)
            next.push_back(std::move(level.back()));
        level = std::move(next);
    }
    return level.empty() ? Region() : std::move(level.front());
}

Region Region::ClipTo(const TRect& r) const
{
    Region out;
    if (r.Left >= r.Right || r.Top >= r.Bottom)
        return out;
    // The walk starts at the first band that ends below r's top and stops at the first band that
    // starts at or below r's bottom.
    for (std::size_t i = FirstBandBelow(r.Top); i < Bands.size() && Bands[i].Top < r.Bottom; ++i) {
        const Slice& s = Bands[i];
        // From the band's first interval ending past r's left edge, while they start before its
        // right one: a band of many intervals is not walked for the few r meets.
        const auto from = std::partition_point(Spans.begin() + s.First, Spans.begin() + s.Last,
                                               [&r](const Span& x) { return x.second <= r.Left; });
        const std::size_t first = out.Spans.size();
        Work() += 1;
        for (auto k = from; k != Spans.begin() + s.Last && k->first < r.Right; ++k) {
            Work() += 1;
            out.Spans.push_back({std::max(k->first, r.Left), std::min(k->second, r.Right)});
        }
        // The band's height is trimmed to r as well, and CloseBand drops a band whose intervals
        // all missed r.
        out.CloseBand(std::max(s.Top, r.Top), std::min(s.Bottom, r.Bottom), first);
    }
    return out;
}

Region Region::Combine(const Region& a, const Region& b, Op op)
{
    // The common cases first: empty operands, operands apart, and clipping by a rectangle.
    if (a.Empty() || b.Empty()) {
        // And with an empty operand is empty, and so is Diff from an empty a. In every other case
        // the nonempty operand is the result: Or and Xor with nothing, or Diff that takes nothing
        // away from a.
        if (op == And || (op == Diff && a.Empty()))
            return Region();
        return a.Empty() ? b : a;
    }
    const TRect ba = a.Box(), bb = b.Box();
    // Edges are exclusive, so boxes that only touch share no pixel.
    const bool apart =
        ba.Left >= bb.Right || bb.Left >= ba.Right || ba.Top >= bb.Bottom || bb.Top >= ba.Bottom;
    if (op == And) {
        if (apart)
            return Region();
        // An intersection with a one-rectangle operand is a clip of the other operand, which
        // visits only the bands that meet it.
        if (b.IsRect())
            return a.ClipTo(bb);
        if (a.IsRect())
            return b.ClipTo(ba);
    } else if (op == Diff && apart) {
        return a;
    }

    Work() += std::int64_t(a.Spans.size() + b.Spans.size() + a.Bands.size() + b.Bands.size());
    Region out;
    out.Spans.reserve(a.Spans.size() + b.Spans.size());
    std::size_t ia = 0, ib = 0;
    // y is the top of the current strip; it starts at the higher of the two first bands.
    int y = std::min(a.Bands.front().Top, b.Bands.front().Top);
    for (;;) {
        // Bands that end at or above y are done; after these loops, ia and ib name the band
        // holding y or the next band below it.
        while (ia < a.Bands.size() && a.Bands[ia].Bottom <= y)
            ++ia;
        while (ib < b.Bands.size() && b.Bands[ib].Bottom <= y)
            ++ib;
        const bool inA = ia < a.Bands.size() && a.Bands[ia].Top <= y;
        const bool inB = ib < b.Bands.size() && b.Bands[ib].Top <= y;
        const int nextA = ia < a.Bands.size() ? (inA ? a.Bands[ia].Bottom : a.Bands[ia].Top) : INT_MAX;
        const int nextB = ib < b.Bands.size() ? (inB ? b.Bands[ib].Bottom : b.Bands[ib].Top) : INT_MAX;
        // A strip ends at the nearest band edge of either operand below y, so neither operand's
        // intervals change inside it. Example: a band 0..10 in a and 5..15 in b give the strips
        // 0..5 (a alone), 5..10 (both) and 10..15 (b alone).
        const int next = std::min(nextA, nextB);
        if (next == INT_MAX)
            break;
        // A strip that is outside both operands adds no band and leaves a gap.
        if (inA || inB) {
            const std::span<const Span> xa = inA ? a.BandAt(ia).Xs : std::span<const Span>();
            const std::span<const Span> xb = inB ? b.BandAt(ib).Xs : std::span<const Span>();
            const std::size_t first = out.Spans.size();
            // An operand missing from the strip gives an empty list, so Or yields the other
            // operand's intervals and And yields none.
            CombineIntervals(xa, xb, op, out.Spans, first);
            out.CloseBand(y, next, first);
        }
        y = next;
    }
    return out;
}

TRect Region::Box() const
{
    if (Bands.empty())
        return {};
    TRect r{INT_MAX, Bands.front().Top, INT_MIN, Bands.back().Bottom};
    for (const Slice& s : Bands) {
        // The intervals of a band are sorted, so its first one starts leftmost and its last one
        // ends rightmost.
        r.Left = std::min(r.Left, Spans[s.First].first);
        r.Right = std::max(r.Right, Spans[s.Last - 1].second);
    }
    return r;
}

bool Region::Contains(int x, int y) const
{
    const std::size_t i = FirstBandBelow(y);
    // The band found ends below y, and it holds y only when its top is at or above y.
    if (i == Bands.size() || Bands[i].Top > y)
        return false;
    // The band's first interval ending past x is the only one that can hold it.
    const auto first = Spans.begin() + Bands[i].First, last = Spans.begin() + Bands[i].Last;
    const auto k = std::partition_point(first, last, [x](const Span& s) { return s.second <= x; });
    // Example: with intervals [0,4) and [6,9) and x = 5, k is [6,9); it starts after 5, so the
    // point is outside.
    return k != last && k->first <= x;
}

bool Region::Overlaps(const TRect& r) const
{
    if (r.Left >= r.Right || r.Top >= r.Bottom)
        return false;
    // Visits the same bands as ClipTo and tests every interval of each one until one crosses r.
    for (std::size_t i = FirstBandBelow(r.Top); i < Bands.size() && Bands[i].Top < r.Bottom; ++i)
        for (std::uint32_t k = Bands[i].First; k < Bands[i].Last; ++k)
            if (Spans[k].first < r.Right && Spans[k].second > r.Left)
                return true;
    return false;
}

void Region::Offset(int dx, int dy)
{
    for (Slice& s : Bands) {
        s.Top += dy;
        s.Bottom += dy;
    }
    for (Span& x : Spans) {
        x.first += dx;
        x.second += dx;
    }
}

std::vector<TRect> Region::Rects() const
{
    std::vector<TRect> out;
    out.reserve(Spans.size());
    // One rectangle per interval, bands from top to bottom and intervals from left to right, so
    // there are RectCount of them.
    for (const Slice& s : Bands)
        for (std::uint32_t k = s.First; k < s.Last; ++k)
            out.push_back({Spans[k].first, s.Top, Spans[k].second, s.Bottom});
    return out;
}

int Region::Complexity() const
{
    // An empty region gives 1, a single interval in a single band gives 2, and anything else gives
    // 3.
    if (Bands.empty())
        return 1;
    return RectCount() == 1 ? 2 : 3;
}

bool operator==(const Region& a, const Region& b)
{
    // First is not compared: spans are packed band after band, so each band's First equals the
    // previous band's Last, or 0 for the first band. Equal Spans and equal Last values therefore
    // mean equal slices.
    if (a.Bands.size() != b.Bands.size() || a.Spans != b.Spans)
        return false;
    for (size_t i = 0; i < a.Bands.size(); ++i)
        if (a.Bands[i].Top != b.Bands[i].Top || a.Bands[i].Bottom != b.Bands[i].Bottom ||
            a.Bands[i].Last != b.Bands[i].Last)
            return false;
    return true;
}

} // namespace gdi
