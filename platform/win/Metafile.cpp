// Metafiles: recording on a metafile DC, playback onto any DC, and our own file format.
//
// Records hold the logical coordinates of the calls. Playback starts from the state a new DC
// has, maps the recording's device space onto the target rectangle with a scale and offset
// applied after the target's own mapping, and keeps every clip inside the target's clip.

#include "platform/win/Metafile.h"
#include "platform/win/Dib.h"
#include "platform/win/ImageFiles.h"
#include "platform/win/MetafilePrice.h"
#include "platform/win/MetafileRecording.h"
#include "platform/win/TextInternal.h"
#include "platform/win/VectorShapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_set>

struct GdiMetafile {
    std::vector<gdi::MetaRecord> Records;
    RECT Bounds{}; // reference device pixels
    RECT Frame{};  // hundredths of a millimetre
    int DpiX = 96, DpiY = 96;
};

namespace {

std::mutex& MetaLock()
{
    static auto* m = new std::mutex;
    return *m;
}
std::unordered_set<GdiMetafile*>& MetaTable()
{
    static auto* t = new std::unordered_set<GdiMetafile*>;
    return *t;
}

GdiMetafile* Live(HENHMETAFILE mf)
{
    std::lock_guard lock(MetaLock());
    return mf && MetaTable().count(mf) ? mf : nullptr;
}

HENHMETAFILE Register(std::unique_ptr<GdiMetafile> mf)
{
    std::lock_guard lock(MetaLock());
    GdiMetafile* p = mf.release();
    MetaTable().insert(p);
    return p;
}

// What a metafile DC needs besides the DC itself.
struct Recording : MetafileRecorder {
    bool HasFrame = false;
    RECT Frame{};
};

std::mutex& RecLock()
{
    static auto* m = new std::mutex;
    return *m;
}
std::unordered_set<Recording*>& Recordings()
{
    static auto* t = new std::unordered_set<Recording*>;
    return *t;
}

using gdi::MetaOp;
using gdi::MetaRecord;

// ---- Playback ----

class Player {
public:
    Player(HDC dc, const GdiMetafile& mf) : Dc(dc), Mf(mf) {}
    // A player that draws nothing but prices each record (the drawing's state still changes as
    // the records say), stopping at the record that takes the price past `most`.
    Player(HDC dc, const GdiMetafile& mf, MetafilePrice& price, std::int64_t most)
        : Dc(dc), Mf(mf), Price(&price), Most(most)
    {
    }
    // The records played (priced) before the play stopped, and what they were priced at.
    size_t Played = 0;
    std::int64_t PlayedWork = 0;

    void Play(const RECT& target)
    {
        DeviceContext& d = *Dc;
        RECT t = gdi::ToDeviceRect(d, target);
        // Recorded positions are relative to the picture's bounds.
        double bw = std::max(1.0, double(Mf.Bounds.Right) - Mf.Bounds.Left);
        double bh = std::max(1.0, double(Mf.Bounds.Bottom) - Mf.Bounds.Top);
        double oldSX = d.WorldSX, oldSY = d.WorldSY, oldDX = d.WorldDX, oldDY = d.WorldDY;
        auto oldCaps = d.Caps;
        bool oldPlaying = d.Playing;
        Level = SaveDC(Dc);
        const std::shared_ptr<const gdi::Region> clip = d.S.Clip;
        // Nothing is drawn outside the target rectangle, whatever the records say (a bounds
        // measuring play alone has no rectangle yet: it finds it).
        BaseClip = std::make_shared<const gdi::Region>(d.TrackBounds ? gdi::EffectiveClip(d)
                                                                     : gdi::EffectiveClip(d).ClipTo(t));
        // The state a new DC has, inside the target rectangle.
        DCState fresh;
        gdi::SetStateDefaults(fresh);
        SelectObject(Dc, fresh.Pen);
        SelectObject(Dc, fresh.Brush);
        SelectObject(Dc, fresh.Font);
        d.S.TextColor = fresh.TextColor;
        d.S.BkColor = fresh.BkColor;
        d.S.BkMode = fresh.BkMode;
        d.S.Rop2 = fresh.Rop2;
        d.S.TextAlign = 0;
        d.S.PolyFillMode = fresh.PolyFillMode;
        d.S.MapMode = MM_TEXT;
        d.S.WindowOrg = d.S.ViewportOrg = {0, 0};
        d.S.WindowExt = d.S.ViewportExt = {1, 1};
        d.S.CurPos = {0, 0};
        d.S.Clip = BaseClip;
        d.WorldSX = (double(t.Right) - t.Left) / bw;
        d.WorldSY = (double(t.Bottom) - t.Top) / bh;
        d.WorldDX = t.Left - Mf.Bounds.Left * d.WorldSX;
        d.WorldDY = t.Top - Mf.Bounds.Top * d.WorldSY;
        d.Caps[LOGPIXELSX] = Mf.DpiX; // the recording's fixed map modes use its resolution
        d.Caps[LOGPIXELSY] = Mf.DpiY;
        d.Playing = true;
        // The target gets its state back however playing ends.
        const TScopeExit Restore([&] {
            RestoreDC(Dc, Level);
            d.S.Clip = clip;
            d.WorldSX = oldSX;
            d.WorldSY = oldSY;
            d.WorldDX = oldDX;
            d.WorldDY = oldDY;
            d.Caps = oldCaps;
            d.Playing = oldPlaying;
            Made.clear(); // no longer selected after RestoreDC, so they can be deleted
        });
        for (const MetaRecord& r : Mf.Records) {
            if (!Price) {
                Step(r);
            } else if (!Priced(r)) {
                const PathMark mark = MarkPath();
                Step(r);
                PricePlayed(r, mark);
            }
            if (Price && Price->Work > Most)
                break;
            ++Played;
            PlayedWork = Price ? Price->Work : 0;
        }
    }

    // The least a record of kind `op` is priced at in any frame, as far as its counts are known
    // (ints numbers, textBytes of text, bytes of data; 0 for those not read yet): each record what
    // one of no shape costs, one that draws what setting its drawing up costs (one that may only
    // add a figure to an open path, what its points cost added there), a line each eighth point
    // (a curve each point of its flattening, at least a third of its control points), a bitmap
    // every 256 bytes of its pixels, text each character it may hold.
    static std::int64_t Least(MetaOp op, std::uint64_t ints, std::uint64_t textBytes, std::uint64_t bytes)
    {
        std::int64_t work = MetafilePrice::RecordWork;
        if (Draws(op) && !MakesFigures(op))
            work = std::max(work, MetafilePrice::LeastDrawingWork());
        switch (op) {
        case MetaOp::Polyline:
        case MetaOp::PolylineTo:
        case MetaOp::Polygon:
            return work + std::int64_t(ints / 2 / 8);
        case MetaOp::PolyBezier:
        case MetaOp::PolyBezierTo:
            return work + std::int64_t(ints / 2 / 3 / 8);
        case MetaOp::BitBlt:
            return work + (ints >= 6 ? std::int64_t(bytes / 4 / 64) : 0);
        case MetaOp::ExtTextOut:
            return work + MetafilePrice::LeastTextWork(textBytes);
        case MetaOp::DrawText:
            return work + (ints >= 5 ? MetafilePrice::LeastTextWork(textBytes) : 0);
        default:
            return work;
        }
    }

private:
    HDC Dc;
    const GdiMetafile& Mf;
    MetafilePrice* Price = nullptr;
    // The fonts sorted for each face the picture's text is drawn in, held while it is priced.
    gdi::FaceSortsHeld FaceSorts;
    std::int64_t Most = 0;
    int Level = 0;
    std::shared_ptr<const gdi::Region> BaseClip;
    // Priced: the clips of the states the recording saved, from the first.
    std::vector<ClipSize> SavedClips;
    // The pens, brushes and fonts the recording made, selected into the target until it is
    // restored.
    std::vector<TOwnedGdiObject> Made;

    void Use(HGDIOBJ obj)
    {
        if (!obj)
            return;
        Made.emplace_back(obj);
        SelectObject(Dc, obj);
    }

    static std::vector<POINT> Points(const MetaRecord& r, size_t from)
    {
        std::vector<POINT> pts;
        for (size_t i = from; i + 1 < r.I.size(); i += 2)
            pts.push_back({r.I[i], r.I[i + 1]});
        return pts;
    }

    // The recorded rectangles (device pixels of the recording) on the target's device.
    std::vector<TRect> ToTargetDevice(const std::vector<TRect>& rects) const
    {
        const DeviceContext& d = *Dc;
        std::vector<TRect> out;
        out.reserve(rects.size());
        for (const TRect& t : rects) {
            double l = t.Left * d.WorldSX + d.WorldDX, r = t.Right * d.WorldSX + d.WorldDX;
            double tp = t.Top * d.WorldSY + d.WorldDY, b = t.Bottom * d.WorldSY + d.WorldDY;
            out.push_back(RECT{int(std::lround(std::min(l, r))), int(std::lround(std::min(tp, b))),
                               int(std::lround(std::max(l, r))), int(std::lround(std::max(tp, b)))});
        }
        return out;
    }

    // Keeps the clip inside the target's.
    void KeepClipInside()
    {
        Dc->S.Clip =
            Dc->S.Clip ? std::make_shared<const gdi::Region>(Dc->S.Clip->Intersect(*BaseClip)) : BaseClip;
    }

    void PriceLine(const std::vector<gdi::DPoint>& line, double pen, bool filled)
    {
        std::vector<POINT> pts(line.size());
        for (size_t i = 0; i < line.size(); ++i)
            pts[i] = {LONG(std::clamp(std::lround(line[i].X), -(1L << 30), 1L << 30)),
                      LONG(std::clamp(std::lround(line[i].Y), -(1L << 30), 1L << 30))};
        Price->Points(pts.data(), pts.size(), std::max(pen, 1.0), filled);
    }

    // Where the path stood before a record was played into it.
    struct PathMark {
        size_t Figures = 0, LastPoints = 0;
    };
    PathMark MarkPath() const
    {
        const DeviceContext& d = *Dc;
        return {d.Path.size(), d.Path.empty() ? 0 : d.Path.back().Points.size()};
    }

    // What a record played while pricing costs once played: the points it added to the path (as
    // drawing makes them: a curve's flattened).
    void PricePlayed(const MetaRecord& r, const PathMark& mark)
    {
        const DeviceContext& d = *Dc;
        size_t added = 0;
        for (size_t i = mark.Figures ? mark.Figures - 1 : 0; i < d.Path.size(); ++i)
            added += d.Path[i].Points.size();
        added -= std::min(added, mark.Figures && mark.Figures <= d.Path.size() ? mark.LastPoints : 0);
        Price->Work += std::int64_t(added / 8);
        // A saved state shares the clip with the DC: what is tracked is the clip a restore gives
        // back.
        if (r.Op == MetaOp::SaveDC || r.Op == MetaOp::RestoreDC)
            Price->StateSaved();
        if (r.Op == MetaOp::SaveDC) {
            SavedClips.push_back(Price->Clip);
        } else if (r.Op == MetaOp::RestoreDC) {
            // The state restored is the one saved at the level the DC is back at.
            const size_t level = Dc->Saved.size() - std::min<size_t>(Dc->Saved.size(), size_t(Level));
            if (level < SavedClips.size()) {
                Price->Clip = SavedClips[level];
                SavedClips.resize(level);
            }
        }
    }

    // Whether the record only adds figures to an open path (drawing nothing).
    static bool MakesFigures(MetaOp op)
    {
        switch (op) {
        case MetaOp::MoveTo:
        case MetaOp::LineTo:
        case MetaOp::Polyline:
        case MetaOp::PolylineTo:
        case MetaOp::Polygon:
        case MetaOp::PolyBezier:
        case MetaOp::PolyBezierTo:
        case MetaOp::Rectangle:
        case MetaOp::RoundRect:
        case MetaOp::Ellipse:
        case MetaOp::Arc:
        case MetaOp::Chord:
        case MetaOp::Pie:
        case MetaOp::CloseFigure:
            return true;
        default:
            return false;
        }
    }

    // The path's figures as points of the frame.
    std::vector<std::vector<POINT>> PathFigures(bool closeAll, std::vector<bool>& closed) const
    {
        std::vector<std::vector<POINT>> figures;
        for (const PathFigure& f : Dc->Path) {
            std::vector<POINT> pts;
            pts.reserve(f.Points.size());
            for (auto [x, y] : f.Points)
                pts.push_back({LONG(std::clamp(std::lround(x), -(1L << 30), 1L << 30)),
                               LONG(std::clamp(std::lround(y), -(1L << 30), 1L << 30))});
            figures.push_back(std::move(pts));
            closed.push_back(closeAll || f.Closed);
        }
        return figures;
    }

    // The path filled, stroked with the pen selected now, or both, or made the clip; the path is
    // used up as doing it would.
    void PricePath(const MetaRecord& r, double pen)
    {
        DeviceContext& d = *Dc;
        const bool fill = r.Op == MetaOp::FillPath || r.Op == MetaOp::StrokeAndFillPath;
        const bool stroke = r.Op == MetaOp::StrokePath || r.Op == MetaOp::StrokeAndFillPath;
        std::vector<bool> closed;
        const auto figures = PathFigures(fill, closed);
        if (r.Op == MetaOp::SelectClipPath) {
            // The path's region, over all the rows it spans (a clip is not kept to the frame):
            // the scan converter visits each edge on each of its rows, and each row holds at most
            // half the edges' intervals.
            double edgeRows = 0, edges = 0;
            double top = 0, bottom = 0, left = 0, right = 0;
            bool first = true;
            for (const auto& f : figures)
                for (size_t i = 0; i < f.size(); ++i) {
                    const POINT a = f[i], z = f[(i + 1) % f.size()];
                    edgeRows += std::fabs(double(z.Y) - a.Y) + 1;
                    edges += 1;
                    top = first ? a.Y : std::min<double>(top, a.Y);
                    bottom = first ? a.Y : std::max<double>(bottom, a.Y);
                    left = first ? a.X : std::min<double>(left, a.X);
                    right = first ? a.X : std::max<double>(right, a.X);
                    first = false;
                }
            const double rows = bottom - top + 1;
            const ClipSize region =
                ClipSize::OfEdges(rows + 1, right - left + 2, rows * std::max(1.0, std::ceil(edges / 2)));
            Price->ClipRegion(r.I.empty() ? 0 : r.I[0], region, edgeRows + region.Spans);
        } else {
            Price->Drawing();
            if (fill)
                for (const auto& f : figures)
                    Price->Fill(f.data(), f.size());
            if (stroke)
                for (size_t i = 0; i < figures.size(); ++i)
                    Price->Outline(figures[i].data(), figures[i].size(), std::max(pen, 1.0), closed[i]);
        }
        d.Path.clear();
        d.PathDone = false;
    }

    // The clip region a record selects: its rectangles as the target's device maps them, built
    // into one region (see gdi::Region::FromRects).
    void PriceClipRegion(const MetaRecord& r)
    {
        const auto& I = r.I;
        if (!I[1]) {
            Price->ClipReset();
            return;
        }
        const DeviceContext& d = *Dc;
        auto device = [](double v, double scale, double offset) {
            return std::int32_t(std::clamp<double>(std::lround(v * scale + offset), INT32_MIN, INT32_MAX));
        };
        std::vector<std::int32_t> ys, xs;
        for (size_t i = 2; i + 3 < I.size(); i += 4) {
            ys.insert(ys.end(),
                      {device(I[i + 1], d.WorldSY, d.WorldDY), device(I[i + 3], d.WorldSY, d.WorldDY)});
            xs.insert(xs.end(), {device(I[i], d.WorldSX, d.WorldDX), device(I[i + 2], d.WorldSX, d.WorldDX)});
        }
        const double rects = double(ys.size() / 2);
        std::vector<std::int32_t> rows = ys;
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        // However the rectangles are joined, each gives a region at most one interval in each band
        // between the distinct y edges it spans.
        double crossings = 0;
        for (size_t i = 0; i + 1 < ys.size(); i += 2) {
            const auto top = std::lower_bound(rows.begin(), rows.end(), std::min(ys[i], ys[i + 1]));
            const auto bottom = std::lower_bound(rows.begin(), rows.end(), std::max(ys[i], ys[i + 1]));
            crossings += double(bottom - top);
        }
        std::vector<std::int32_t> columns = xs;
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
        double visits = 0;
        const ClipSize region =
            ClipSize::OfRects(rects, double(rows.size()), double(columns.size()), crossings, visits);
        Price->ClipRegion(I[0], region, visits, &ys, &xs);
    }

    // Prices a record that draws (on the frame, as the DC maps it now) and moves the current
    // position as drawing it would; false for one that only changes the drawing's state, which is
    // then played.
    bool Priced(const MetaRecord& r)
    {
        DeviceContext& d = *Dc;
        const auto& I = r.I;
        const double pen = gdi::PenVisible(d) ? gdi::DevicePenWidth(d) : 0;
        Price->ThinGathered =
            Price->VectorPage ? !gdi::DrawsRopAsVectors(d.S.Rop2) : !gdi::PaintsOnce(d.S.Rop2);
        // Into an open path a figure is only added: priced by its points once played, and by the
        // pen that strokes it when the path is used.
        if (d.PathOpen && MakesFigures(r.Op)) {
            Price->Record();
            return false;
        }
        switch (r.Op) {
        case MetaOp::FillPath:
        case MetaOp::StrokePath:
        case MetaOp::StrokeAndFillPath:
        case MetaOp::SelectClipPath:
            Price->Record();
            if (d.PathDone && (r.Op != MetaOp::SelectClipPath || !I.empty()))
                PricePath(r, pen);
            return true;
        case MetaOp::SelectClipRgn:
            Price->Record();
            if (I.size() >= 2)
                PriceClipRegion(r);
            return true;
        case MetaOp::SelectPen:
        case MetaOp::SelectBrush:
        case MetaOp::SelectFont:
            // Played, each makes the object it selects.
            Price->Record();
            Price->Object();
            return false;
        case MetaOp::IntersectClipRect:
        case MetaOp::ExcludeClipRect:
            Price->Record();
            if (I.size() >= 4)
                Price->ClipRect(r.Op == MetaOp::ExcludeClipRect,
                                gdi::ToDeviceRect(d, RECT{I[0], I[1], I[2], I[3]}));
            return true;
        case MetaOp::SaveDC:
        case MetaOp::RestoreDC:
            Price->Record();
            return false;
        case MetaOp::GradientFill:
            Price->Drawing();
            PriceGradient(I);
            return true;
        default:
            break;
        }
        if (Draws(r.Op))
            Price->Drawing();
        auto at = [&](size_t i) { return gdi::ToDeviceRounded(d, I[i], I[i + 1]); };
        auto box = [&](size_t i) {
            const POINT a = at(i), b = at(i + 2);
            Price->Shape(pen, a.X, a.Y, b.X, b.Y);
        };
        switch (r.Op) {
        case MetaOp::MoveTo:
            Price->Record();
            return false;
        case MetaOp::LineTo:
            if (I.size() >= 2) {
                const POINT a = gdi::ToDeviceRounded(d, d.S.CurPos.X, d.S.CurPos.Y), b = at(0);
                Price->Line(std::max(pen, 1.0), a.X, a.Y, b.X, b.Y);
                d.S.CurPos = {I[0], I[1]};
            }
            return true;
        case MetaOp::Polyline:
        case MetaOp::PolylineTo:
        case MetaOp::Polygon:
        case MetaOp::PolyBezier:
        case MetaOp::PolyBezierTo: {
            // The points the pen goes through as drawing makes them: a curve's flattened.
            const bool from = r.Op == MetaOp::PolylineTo || r.Op == MetaOp::PolyBezierTo;
            std::vector<gdi::DPoint> line;
            if (from)
                line.push_back(gdi::ToDevice(d, d.S.CurPos.X, d.S.CurPos.Y));
            for (size_t i = 0; i + 1 < I.size(); i += 2)
                line.push_back(gdi::ToDevice(d, I[i], I[i + 1]));
            if (r.Op == MetaOp::PolyBezier || r.Op == MetaOp::PolyBezierTo)
                line = gdi::BezierPoints(line);
            PriceLine(line, pen, r.Op == MetaOp::Polygon);
            if (from && I.size() >= 2)
                d.S.CurPos = {I[I.size() - 2], I[I.size() - 1]};
            return true;
        }
        case MetaOp::Arc:
        case MetaOp::Chord:
        case MetaOp::Pie:
            // The outline's points as drawing makes them, each a join of a wide pen.
            if (I.size() >= 8) {
                const RECT b = gdi::ToDeviceRect(d, RECT{I[0], I[1], I[2], I[3]});
                const gdi::DPoint from = gdi::ToDevice(d, I[4], I[5]), to = gdi::ToDevice(d, I[6], I[7]);
                PriceLine(gdi::ArcPoints(b.Left, b.Top, b.Right - 1, b.Bottom - 1, from.X, from.Y, to.X, to.Y,
                                         d.S.ArcDirection == AD_CLOCKWISE),
                          pen, r.Op != MetaOp::Arc);
            } else {
                Price->Record();
            }
            return true;
        case MetaOp::Rectangle:
        case MetaOp::RoundRect:
        case MetaOp::Ellipse:
        case MetaOp::FillRect:
        case MetaOp::FrameRect:
        case MetaOp::InvertRect:
        case MetaOp::DrawFocusRect:
        case MetaOp::DrawEdge:
        case MetaOp::DrawFrameControl:
            if (I.size() >= 4) {
                box(0);
                if (r.Op == MetaOp::RoundRect || r.Op == MetaOp::Ellipse)
                    Price->ShapeRows(pen, at(0).Y, at(2).Y);
            } else {
                Price->Record();
            }
            return true;
        case MetaOp::DrawText:
            Price->Record();
            if (I.size() >= 5) {
                // Clipped to its box unless told not to be.
                const RECT b = gdi::ToDeviceRect(d, RECT{I[0], I[1], I[2], I[3]});
                const double w = std::clamp<double>(
                    std::min<double>(b.Right, Price->Width) - std::max<double>(b.Left, 0), 0, Price->Width);
                const double h = std::clamp<double>(
                    std::min<double>(b.Bottom, Price->Height) - std::max<double>(b.Top, 0), 0, Price->Height);
                PriceText(r.S, (UINT(I[4]) & DT_NOCLIP) ? double(Price->Width) * Price->Height : w * h,
                          MetafilePrice::Layout::Box);
            }
            return true;
        case MetaOp::PatBlt:
            if (I.size() >= 4) {
                const POINT a = at(0), b = gdi::ToDeviceRounded(d, double(I[0]) + I[2], double(I[1]) + I[3]);
                Price->Shape(0, a.X, a.Y, b.X, b.Y);
            } else {
                Price->Record();
            }
            return true;
        case MetaOp::BitBlt:
            if (I.size() >= 6) {
                const POINT a = at(0), b = gdi::ToDeviceRounded(d, double(I[0]) + I[2], double(I[1]) + I[3]);
                Price->Shape(0, a.X, a.Y, b.X, b.Y);
                // The source's pixels are read whatever part of them shows.
                Price->Work += std::int64_t(r.B.size() / 4 / 64);
            } else {
                Price->Record();
            }
            return true;
        case MetaOp::ExtTextOut:
            // The text, and the background box when it is painted.
            Price->Record();
            PriceText(r.S, double(Price->Width) * Price->Height,
                      I.size() >= 9 && I[8] ? MetafilePrice::Layout::EachGlyph : MetafilePrice::Layout::Line);
            // Into an open path the text adds its glyphs' outlines: played (when the text is
            // afforded) so that their points are priced, and what stroking or filling them costs
            // with the path.
            if (d.PathOpen)
                return Price->Work > Most;
            if (I.size() >= 8 && I[3])
                box(4);
            return true;
        case MetaOp::SetPixel:
            Price->Record();
            return true;
        default:
            Price->Record();
            return false;
        }
    }

    // Text drawn in the font selected now, as drawing realises that font for the frame: a font is
    // told apart by its LOGFONT and its height in device pixels (a bound on its em).
    void PriceText(const std::string& text, double paintArea, MetafilePrice::Layout how)
    {
        const DeviceContext& d = *Dc;
        const LOGFONTA lf = d.S.Font ? d.S.Font->Log : LOGFONTA{};
        const double height = lf.lfHeight == 0 ? 16.0 * GetDeviceCaps(Dc, LOGPIXELSY) / 96
                                               : std::fabs(double(lf.lfHeight)) * std::fabs(gdi::ScaleY(d));
        std::string font(reinterpret_cast<const char*>(&lf), sizeof lf);
        font.append(reinterpret_cast<const char*>(&height), sizeof height);
        // The face is matched for each size (a bound on it: the height) it is drawn at.
        std::string match = gdi::FaceMatchKey(lf);
        match.append(reinterpret_cast<const char*>(&height), sizeof height);
        constexpr BYTE hebrewCharset = 177, arabicCharset = 178;
        int fontChanges = 0, fallbacks = 0;
        std::vector<std::string> sorts;
        const int tried = gdi::FontsTriedFor(lf, text, &FaceSorts, &fontChanges, &fallbacks, &sorts,
                                             how == MetafilePrice::Layout::EachGlyph);
        Price->Text(font, height, text, paintArea, how,
                    {match, tried, lf.lfCharSet == hebrewCharset || lf.lfCharSet == arabicCharset,
                     fontChanges, lf.lfEscapement % 3600 != 0, fallbacks, &sorts});
    }

    // Records that paint (each clipped by the current clip).
    static bool Draws(MetaOp op)
    {
        switch (op) {
        case MetaOp::LineTo:
        case MetaOp::Polyline:
        case MetaOp::PolylineTo:
        case MetaOp::Polygon:
        case MetaOp::PolyBezier:
        case MetaOp::PolyBezierTo:
        case MetaOp::Arc:
        case MetaOp::Chord:
        case MetaOp::Pie:
        case MetaOp::Rectangle:
        case MetaOp::RoundRect:
        case MetaOp::Ellipse:
        case MetaOp::FillRect:
        case MetaOp::FrameRect:
        case MetaOp::InvertRect:
        case MetaOp::DrawFocusRect:
        case MetaOp::DrawEdge:
        case MetaOp::DrawFrameControl:
        case MetaOp::DrawText:
        case MetaOp::PatBlt:
        case MetaOp::BitBlt:
        case MetaOp::ExtTextOut:
        case MetaOp::SetPixel:
            return true;
        default:
            return false;
        }
    }

    // Each rectangle or triangle of a gradient, as Step plays it: every pixel's colour computed.
    void PriceGradient(const std::vector<std::int32_t>& I)
    {
        if (I.empty())
            return;
        const ULONG mode = ULONG(I[0]);
        if (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V && mode != GRADIENT_FILL_TRIANGLE)
            return;
        const size_t per = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
        const size_t n = (I.size() - 1) / 5;
        if (n == 0 || n % per)
            return;
        for (size_t i = 0; i < n; i += per) {
            POINT p[3];
            for (size_t k = 0; k < per; ++k)
                p[k] = gdi::ToDeviceRounded(*Dc, I[1 + (i + k) * 5], I[2 + (i + k) * 5]);
            Price->Clipped();
            if (per == 2)
                Price->GradientRect(p[0].X, p[0].Y, p[1].X, p[1].Y);
            else
                Price->GradientTriangle(p);
        }
    }

    void Step(const MetaRecord& r)
    {
        const auto& I = r.I;
        auto need = [&](size_t n) { return I.size() >= n; };
        // What is clipped away does not change what drawing is priced at: pricing leaves the
        // clip alone and does none of its region work.
        if (Price && (r.Op == MetaOp::SelectClipRgn || r.Op == MetaOp::IntersectClipRect ||
                      r.Op == MetaOp::ExcludeClipRect || r.Op == MetaOp::SelectClipPath))
            return;
        switch (r.Op) {
        case MetaOp::SaveDC:
            SaveDC(Dc);
            break;
        case MetaOp::RestoreDC:
            if (need(1)) {
                std::int64_t n = I[0], saved = std::int64_t(Dc->Saved.size());
                // Absolute levels of the recording count from the level playback started at.
                if (n > 0 && n + Level <= saved)
                    RestoreDC(Dc, int(n + Level));
                else if (n < 0 && saved + n >= Level)
                    RestoreDC(Dc, int(n));
            }
            break;
        case MetaOp::SetTextColor:
            if (need(1))
                SetTextColor(Dc, COLORREF(I[0]));
            break;
        case MetaOp::SetBkColor:
            if (need(1))
                SetBkColor(Dc, COLORREF(I[0]));
            break;
        case MetaOp::SetBkMode:
            if (need(1))
                SetBkMode(Dc, I[0]);
            break;
        case MetaOp::SetROP2:
            if (need(1))
                SetROP2(Dc, I[0]);
            break;
        case MetaOp::SetTextAlign:
            if (need(1))
                SetTextAlign(Dc, UINT(I[0]));
            break;
        case MetaOp::SetPolyFillMode:
            if (need(1))
                SetPolyFillMode(Dc, I[0]);
            break;
        case MetaOp::SetStretchBltMode:
            if (need(1))
                SetStretchBltMode(Dc, I[0]);
            break;
        case MetaOp::SetArcDirection:
            if (need(1))
                SetArcDirection(Dc, I[0]);
            break;
        case MetaOp::SetMapMode:
            if (need(1))
                SetMapMode(Dc, I[0]);
            break;
        case MetaOp::SetWindowOrg:
            if (need(2))
                SetWindowOrgEx(Dc, I[0], I[1], nullptr);
            break;
        case MetaOp::SetWindowExt:
            if (need(2))
                SetWindowExtEx(Dc, I[0], I[1], nullptr);
            break;
        case MetaOp::SetViewportOrg:
            if (need(2))
                SetViewportOrgEx(Dc, I[0], I[1], nullptr);
            break;
        case MetaOp::SetViewportExt:
            if (need(2))
                SetViewportExtEx(Dc, I[0], I[1], nullptr);
            break;
        case MetaOp::SetBrushOrg:
            if (need(2))
                SetBrushOrgEx(Dc, I[0], I[1], nullptr);
            break;
        case MetaOp::MoveTo:
            if (need(2))
                MoveToEx(Dc, I[0], I[1], nullptr);
            break;
        case MetaOp::LineTo:
            if (need(2))
                LineTo(Dc, I[0], I[1]);
            break;
        case MetaOp::SelectPen:
            if (need(5)) {
                if (I[4]) { // extended
                    LOGBRUSH lb{DWORD(I[0] & PS_STYLE_MASK) == PS_NULL ? UINT(BS_NULL) : UINT(BS_SOLID),
                                COLORREF(I[2]), 0};
                    std::vector<DWORD> styles(I.begin() + 5, I.end());
                    Use(ExtCreatePen(DWORD(I[0]), DWORD(I[1]), &lb, DWORD(styles.size()), styles.data()));
                } else {
                    Use(CreatePen(I[0] & int(PS_STYLE_MASK), I[1], COLORREF(I[2])));
                }
            }
            break;
        case MetaOp::SelectBrush:
            if (need(6)) {
                UINT style = UINT(I[0]);
                if (style == BS_PATTERN && I[3] > 0 && I[4] > 0 &&
                    r.B.size() == size_t(I[3]) * size_t(I[4]) * 4 &&
                    size_t(I[3]) * size_t(I[4]) <= (1u << 22)) {
                    const TOwnedBitmap owned(gdi::NewBitmap(I[3], I[4], I[5] ? 1 : 32));
                    if (GdiBitmap* bmp = owned.get()) {
                        cairo_surface_flush(bmp->Surface.get());
                        unsigned char* data = cairo_image_surface_get_data(bmp->Surface.get());
                        int stride = cairo_image_surface_get_stride(bmp->Surface.get());
                        for (int y = 0; y < I[4]; ++y)
                            for (int x = 0; x < I[3]; ++x) {
                                std::uint32_t p;
                                std::memcpy(&p, &r.B[(size_t(y) * I[3] + x) * 4], 4);
                                reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = 0xFF000000u | p;
                            }
                        cairo_surface_mark_dirty(bmp->Surface.get());
                        Use(CreatePatternBrush(bmp)); // the brush keeps its own copy
                    }
                } else if (style == BS_NULL) {
                    SelectObject(Dc, GetStockObject(NULL_BRUSH));
                } else if (style == BS_HATCHED) {
                    Use(CreateHatchBrush(I[2], COLORREF(I[1])));
                } else {
                    Use(CreateSolidBrush(COLORREF(I[1])));
                }
            }
            break;
        case MetaOp::SelectFont:
            if (r.B.size() == sizeof(LOGFONTA)) {
                LOGFONTA lf;
                std::memcpy(static_cast<void*>(&lf), r.B.data(), sizeof lf);
                lf.lfFaceName[LF_FACESIZE - 1] = 0;
                Use(CreateFontIndirect(&lf));
            }
            break;
        case MetaOp::SelectClipRgn:
            if (need(2)) {
                int mode = I[0];
                if (!I[1]) {
                    Dc->S.Clip = BaseClip; // removing the picture's clip keeps the target's
                } else {
                    std::vector<TRect> rects;
                    rects.reserve((I.size() - 2) / 4);
                    for (size_t i = 2; i + 3 < I.size(); i += 4)
                        rects.push_back(RECT{I[i], I[i + 1], I[i + 2], I[i + 3]});
                    const TOwnedRegion h(CreateRectRgn(0, 0, 0, 0));
                    gdi::As<GdiRegion>(h.get(), OBJ_REGION)->Rgn =
                        gdi::Region::FromRects(ToTargetDevice(rects));
                    ExtSelectClipRgn(Dc, h.get(), mode);
                    KeepClipInside();
                }
            }
            break;
        case MetaOp::IntersectClipRect:
            if (need(4))
                IntersectClipRect(Dc, I[0], I[1], I[2], I[3]);
            break;
        case MetaOp::ExcludeClipRect:
            if (need(4))
                ExcludeClipRect(Dc, I[0], I[1], I[2], I[3]);
            break;
        case MetaOp::Polyline: {
            auto p = Points(r, 0);
            Polyline(Dc, p.data(), int(p.size()));
            break;
        }
        case MetaOp::PolylineTo: {
            auto p = Points(r, 0);
            PolylineTo(Dc, p.data(), DWORD(p.size()));
            break;
        }
        case MetaOp::Polygon: {
            auto p = Points(r, 0);
            Polygon(Dc, p.data(), int(p.size()));
            break;
        }
        case MetaOp::PolyBezier: {
            auto p = Points(r, 0);
            PolyBezier(Dc, p.data(), DWORD(p.size()));
            break;
        }
        case MetaOp::PolyBezierTo: {
            auto p = Points(r, 0);
            PolyBezierTo(Dc, p.data(), DWORD(p.size()));
            break;
        }
        case MetaOp::Rectangle:
            if (need(4))
                Rectangle(Dc, I[0], I[1], I[2], I[3]);
            break;
        case MetaOp::RoundRect:
            if (need(6))
                RoundRect(Dc, I[0], I[1], I[2], I[3], I[4], I[5]);
            break;
        case MetaOp::Ellipse:
            if (need(4))
                Ellipse(Dc, I[0], I[1], I[2], I[3]);
            break;
        case MetaOp::Arc:
            if (need(8))
                Arc(Dc, I[0], I[1], I[2], I[3], I[4], I[5], I[6], I[7]);
            break;
        case MetaOp::Chord:
            if (need(8))
                Chord(Dc, I[0], I[1], I[2], I[3], I[4], I[5], I[6], I[7]);
            break;
        case MetaOp::Pie:
            if (need(8))
                Pie(Dc, I[0], I[1], I[2], I[3], I[4], I[5], I[6], I[7]);
            break;
        case MetaOp::FillRect:
            if (need(4)) {
                RECT rc{I[0], I[1], I[2], I[3]};
                FillRect(Dc, &rc, Dc->S.Brush);
            }
            break;
        case MetaOp::FrameRect:
            if (need(4)) {
                RECT rc{I[0], I[1], I[2], I[3]};
                FrameRect(Dc, &rc, Dc->S.Brush);
            }
            break;
        case MetaOp::InvertRect:
            if (need(4)) {
                RECT rc{I[0], I[1], I[2], I[3]};
                InvertRect(Dc, &rc);
            }
            break;
        case MetaOp::DrawFocusRect:
            if (need(4)) {
                RECT rc{I[0], I[1], I[2], I[3]};
                DrawFocusRect(Dc, &rc);
            }
            break;
        case MetaOp::DrawEdge:
            if (need(6)) {
                RECT rc{I[0], I[1], I[2], I[3]};
                DrawEdge(Dc, &rc, UINT(I[4]), UINT(I[5]) & ~UINT(BF_ADJUST));
            }
            break;
        case MetaOp::DrawFrameControl:
            if (need(6)) {
                RECT rc{I[0], I[1], I[2], I[3]};
                DrawFrameControl(Dc, &rc, UINT(I[4]), UINT(I[5]));
            }
            break;
        case MetaOp::PatBlt:
            if (need(5))
                PatBlt(Dc, I[0], I[1], I[2], I[3], DWORD(I[4]));
            break;
        case MetaOp::SetPixel:
            if (need(3))
                SetPixel(Dc, I[0], I[1], COLORREF(I[2]));
            break;
        case MetaOp::ExtTextOut:
            if (need(9)) {
                RECT rc{I[4], I[5], I[6], I[7]};
                const RECT* prc = I[3] ? &rc : nullptr;
                std::vector<INT> dx;
                if (I[8]) {
                    if (I.size() != 9 + r.S.size())
                        break;
                    dx.assign(I.begin() + 9, I.end());
                }
                ExtTextOut(Dc, I[0], I[1], UINT(I[2]) & ~UINT(ETO_PDY), prc, r.S.data(), UINT(r.S.size()),
                           dx.empty() ? nullptr : dx.data());
            }
            break;
        case MetaOp::DrawText:
            if (need(8)) {
                RECT rc{I[0], I[1], I[2], I[3]};
                DRAWTEXTPARAMS params;
                params.iTabLength = I[5];
                params.iLeftMargin = I[6];
                params.iRightMargin = I[7];
                std::string text = r.S;
                DrawTextEx(Dc, text.data(), int(text.size()), &rc,
                           UINT(I[4]) & ~UINT(DT_CALCRECT | DT_MODIFYSTRING), &params);
            }
            break;
        case MetaOp::BitBlt:
            if (need(8) && I[4] > 0 && I[5] > 0 && size_t(I[4]) * size_t(I[5]) <= (size_t(1) << 26) &&
                r.B.size() == size_t(I[4]) * size_t(I[5]) * 4) {
                const TOwnedBitmap owned(gdi::NewBitmap(I[4], I[5], I[7] ? 1 : 32));
                GdiBitmap* bmp = owned.get();
                if (!bmp)
                    break;
                cairo_surface_flush(bmp->Surface.get());
                unsigned char* data = cairo_image_surface_get_data(bmp->Surface.get());
                int stride = cairo_image_surface_get_stride(bmp->Surface.get());
                for (int y = 0; y < I[5]; ++y)
                    for (int x = 0; x < I[4]; ++x) {
                        std::uint32_t p;
                        std::memcpy(&p, &r.B[(size_t(y) * I[4] + x) * 4], 4);
                        reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = 0xFF000000u | p;
                    }
                cairo_surface_mark_dirty(bmp->Surface.get());
                const TOwnedDC mem(CreateCompatibleDC(nullptr));
                const TSelectObject selected(mem.get(), bmp);
                StretchBlt(Dc, I[0], I[1], I[2], I[3], mem.get(), 0, 0, I[4], I[5], DWORD(I[6]));
            }
            break;
        case MetaOp::BeginPath:
            BeginPath(Dc);
            break;
        case MetaOp::EndPath:
            EndPath(Dc);
            break;
        case MetaOp::AbortPath:
            AbortPath(Dc);
            break;
        case MetaOp::CloseFigure:
            CloseFigure(Dc);
            break;
        case MetaOp::FillPath:
            FillPath(Dc);
            break;
        case MetaOp::StrokePath:
            StrokePath(Dc);
            break;
        case MetaOp::StrokeAndFillPath:
            StrokeAndFillPath(Dc);
            break;
        case MetaOp::SelectClipPath:
            if (need(1)) {
                SelectClipPath(Dc, I[0]);
                KeepClipInside();
            }
            break;
        case MetaOp::GradientFill:
            if (need(1)) {
                ULONG mode = ULONG(I[0]);
                size_t per = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
                size_t n = (I.size() - 1) / 5;
                if (n == 0 || n % per)
                    break;
                std::vector<TRIVERTEX> v(n);
                std::vector<ULONG> idx(n);
                for (size_t i = 0; i < n; ++i) {
                    const std::int32_t* e = &I[1 + i * 5];
                    v[i] = {e[0], e[1], COLOR16(e[2]), COLOR16(e[3]), COLOR16(e[4]), 0};
                    idx[i] = ULONG(i);
                }
                GradientFill(Dc, v.data(), ULONG(n), idx.data(), ULONG(n / per), mode);
            }
            break;
        default:
            break; // unknown records are skipped
        }
    }
};

// ---- File format ----

constexpr char Magic[4] = {'D', 'M', 'F', '1'};

void PutU32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(BYTE(v >> (8 * i)));
}

// Thrown by a Reader of a file's first bytes only, where a read passes them.
struct PastPrefix {};

struct Reader {
    const BYTE* P;
    size_t Size, Pos = 0;
    // P holds only the file's first Size bytes: reading past them is no damage.
    bool Prefix = false;
    std::uint32_t U32()
    {
        if (Size - Pos < 4)
            Past("Metafile is not valid: truncated");
        std::uint32_t v = P[Pos] | (P[Pos + 1] << 8) | (P[Pos + 2] << 16) | (std::uint32_t(P[Pos + 3]) << 24);
        Pos += 4;
        return v;
    }
    // n items of `unit` bytes must fit in what is left.
    void Fit(std::uint32_t n, size_t unit)
    {
        if (unit && n > (Size - Pos) / unit)
            Past("Metafile is not valid: count past the end");
    }
    // A count of items of `unit` bytes that must fit in what is left.
    std::uint32_t Count(size_t unit)
    {
        std::uint32_t n = U32();
        Fit(n, unit);
        return n;
    }
    [[noreturn]] void Past(const char* damage) const
    {
        if (Prefix)
            throw PastPrefix{};
        throw EInvalidGraphic(damage);
    }
};

} // namespace

namespace gdi {

void RecordSelect(DeviceContext* dc, GdiObject* obj)
{
    if (!dc || !dc->Recorder || dc->RecordDepth > 0 || !obj)
        return;
    MetaRecord r;
    switch (obj->Type) {
    case OBJ_PEN: {
        auto* pen = static_cast<GdiPen*>(obj);
        r.Op = MetaOp::SelectPen;
        COLORREF c = pen->DCPen ? dc->S.DCPenColor : pen->Color;
        r.I = {std::int32_t(pen->Style), pen->Width, std::int32_t(c), pen->Extended ? 1 : 0,
               pen->Extended ? 1 : 0};
        for (DWORD d : pen->UserStyle)
            r.I.push_back(std::int32_t(d));
        break;
    }
    case OBJ_BRUSH: {
        auto* b = static_cast<GdiBrush*>(obj);
        r.Op = MetaOp::SelectBrush;
        COLORREF c = b->DCBrush ? dc->S.DCBrushColor : b->Color;
        r.I = {std::int32_t(b->Style), std::int32_t(c),  b->Hatch,
               b->PatternWidth,        b->PatternHeight, b->PatternMonochrome ? 1 : 0};
        for (std::uint32_t p : b->Pattern)
            for (int i = 0; i < 4; ++i)
                r.B.push_back(BYTE(p >> (8 * i)));
        break;
    }
    case OBJ_FONT: {
        auto* f = static_cast<GdiFont*>(obj);
        r.Op = MetaOp::SelectFont;
        r.B.resize(sizeof(LOGFONTA));
        std::memcpy(r.B.data(), static_cast<const void*>(&f->Log), sizeof(LOGFONTA));
        break;
    }
    default:
        return;
    }
    dc->Recorder->Records.push_back(std::move(r));
}

} // namespace gdi

HDC CreateEnhMetaFile(HDC reference, const char* fileName, const RECT* frame, const char*)
{
    if (fileName)
        return nullptr;
    HDC dc = CreateMeasuringDC(96, 96);
    dc->Kind = DCKind::Metafile;
    if (gdi::IsLiveDC(reference)) {
        dc->Reference = reference;
        dc->DpiX = GetDeviceCaps(reference, LOGPIXELSX);
        dc->DpiY = GetDeviceCaps(reference, LOGPIXELSY);
    }
    auto* rec = new Recording;
    if (frame) {
        rec->HasFrame = true;
        rec->Frame = *frame;
    }
    {
        std::lock_guard lock(RecLock());
        Recordings().insert(rec);
    }
    dc->Recorder = rec;
    return dc;
}

HENHMETAFILE CloseEnhMetaFile(HDC dc)
{
    if (!gdi::IsLiveDC(dc) || !dc->Recorder)
        return nullptr;
    const std::unique_ptr<Recording> rec(static_cast<Recording*>(dc->Recorder));
    {
        std::lock_guard lock(RecLock());
        Recordings().erase(rec.get());
    }
    auto mf = std::make_unique<GdiMetafile>();
    mf->Records = std::move(rec->Records);
    mf->DpiX = GetDeviceCaps(dc, LOGPIXELSX);
    mf->DpiY = GetDeviceCaps(dc, LOGPIXELSY);
    if (rec->HasFrame) {
        const RECT& f = rec->Frame;
        mf->Frame = f;
        mf->Bounds = {MulDiv(f.Left, mf->DpiX, 2540), MulDiv(f.Top, mf->DpiY, 2540),
                      MulDiv(f.Right, mf->DpiX, 2540), MulDiv(f.Bottom, mf->DpiY, 2540)};
    }
    dc->Recorder = nullptr;
    DeleteDC(dc); // closing the recording ends its DC
    {
        // Without a frame the picture is what its drawing covers: play it onto a DC that only
        // measures.
        if (mf->Bounds.Right <= mf->Bounds.Left || mf->Bounds.Bottom <= mf->Bounds.Top) {
            const TOwnedDC owned(CreateMeasuringDC(mf->DpiX, mf->DpiY));
            HDC measure = owned.get();
            measure->ScreenMeasuring = false; // measure as the recording did
            measure->TrackBounds = true;
            GdiMetafile probe;
            probe.Records = mf->Records;
            probe.DpiX = mf->DpiX;
            probe.DpiY = mf->DpiY;
            probe.Bounds = {0, 0, 1, 1};
            RECT unit{0, 0, 1, 1};
            Player(measure, probe).Play(unit);
            mf->Bounds = measure->Tracked;
            mf->Frame = {MulDiv(mf->Bounds.Left, 2540, mf->DpiX), MulDiv(mf->Bounds.Top, 2540, mf->DpiY),
                         MulDiv(mf->Bounds.Right, 2540, mf->DpiX), MulDiv(mf->Bounds.Bottom, 2540, mf->DpiY)};
        }
    }
    return Register(std::move(mf));
}

BOOL DeleteEnhMetaFile(HENHMETAFILE h)
{
    GdiMetafile* mf = Live(h);
    if (!mf)
        return FALSE;
    {
        std::lock_guard lock(MetaLock());
        MetaTable().erase(mf);
    }
    delete mf;
    return TRUE;
}

HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE h, const char* fileName)
{
    GdiMetafile* mf = Live(h);
    if (!mf || fileName)
        return nullptr;
    return Register(std::make_unique<GdiMetafile>(*mf));
}

namespace {

// What playing the picture into a frame of width x height device pixels costs (see
// MetafilePrice), counted up to the record that takes it past `most`; `fitting` tells how many
// records come before that one.
std::int64_t PlayPrice(const GdiMetafile& mf, int width, int height, std::int64_t most, size_t* fitting,
                       std::int64_t* fittingWork = nullptr, int targetClipRects = 1, bool vectorPage = false)
{
    const TOwnedDC owned(CreateMeasuringDC(mf.DpiX, mf.DpiY));
    HDC measure = owned.get();
    measure->ScreenMeasuring = false; // as the recording measured
    MetafilePrice price(width, height);
    price.BaseClip = price.Clip = ClipSize::OfSpans(targetClipRects);
    price.VectorPage = vectorPage;
    Player player(measure, mf, price, most);
    player.Play(RECT{0, 0, price.Width, price.Height});
    if (fitting)
        *fitting = player.Played;
    if (fittingWork)
        *fittingWork = player.PlayedWork;
    return price.Work;
}

// The size in device pixels of `bounds` on the DC, at least one and at most the largest bitmap's.
void FrameSize(HDC dc, const RECT& bounds, int& width, int& height)
{
    const RECT t = gdi::ToDeviceRect(*dc, bounds);
    width = int(std::clamp<std::int64_t>(std::int64_t(t.Right) - t.Left, 1, gdi::MaxDibSide));
    height = int(std::clamp<std::int64_t>(std::int64_t(t.Bottom) - t.Top, 1, gdi::MaxDibSide));
}

} // namespace

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE h, const RECT* bounds)
{
    GdiMetafile* mf = Live(h);
    if (!gdi::IsLiveDC(dc) || !mf || !bounds)
        return FALSE;
    // Priced first, for the frame it is drawn into, as every picture is: one that costs more than
    // the frame's budget draws nothing (and counts as refused on the thread's picture tally).
    int width = 1, height = 1;
    FrameSize(dc, *bounds, width, height);
    PictureMeter meter(MetafileBudget(width, height));
    // Every record is clipped by the target's clip too.
    const std::int64_t work = PlayPrice(*mf, width, height, meter.Budget().Work, nullptr, nullptr,
                                        gdi::EffectiveClip(*dc).RectCount(), gdi::DrawsVectors(*dc));
    if (!meter.Affords(work))
        return FALSE;
    Player(dc, *mf).Play(*bounds);
    meter.Charge(work);
    return TRUE;
}

BOOL KeepAffordedRecords(HENHMETAFILE h, int width, int height, std::int64_t* price)
{
    GdiMetafile* mf = Live(h);
    if (!mf)
        return FALSE;
    width = std::clamp(width, 1, gdi::MaxDibSide);
    height = std::clamp(height, 1, gdi::MaxDibSide);
    size_t fitting = 0;
    PlayPrice(*mf, width, height, MetafileBudget(width, height).Work, &fitting, price);
    mf->Records.resize(std::min(fitting, mf->Records.size()));
    return TRUE;
}

std::int64_t MetafileDrawPrice(HENHMETAFILE h, int width, int height, int targetClipRects)
{
    GdiMetafile* mf = Live(h);
    if (!mf)
        return 0;
    return PlayPrice(*mf, std::clamp(width, 1, gdi::MaxDibSide), std::clamp(height, 1, gdi::MaxDibSide),
                     std::numeric_limits<std::int64_t>::max(), nullptr, nullptr,
                     std::max(targetClipRects, 1));
}

BOOL GetMetafileInfo(HENHMETAFILE h, MetafileInfo* info)
{
    GdiMetafile* mf = Live(h);
    if (!mf || !info)
        return FALSE;
    info->Bounds = mf->Bounds;
    info->Frame = mf->Frame;
    info->DpiX = mf->DpiX;
    info->DpiY = mf->DpiY;
    info->RecordCount = int(mf->Records.size());
    return TRUE;
}

UINT GetEnhMetaFileBits(HENHMETAFILE h, UINT size, BYTE* data)
{
    GdiMetafile* mf = Live(h);
    if (!mf)
        return 0;
    Bytes b(Magic, Magic + 4);
    for (int v : {mf->Bounds.Left, mf->Bounds.Top, mf->Bounds.Right, mf->Bounds.Bottom, mf->Frame.Left,
                  mf->Frame.Top, mf->Frame.Right, mf->Frame.Bottom, mf->DpiX, mf->DpiY})
        PutU32(b, std::uint32_t(v));
    PutU32(b, std::uint32_t(mf->Records.size()));
    for (const MetaRecord& r : mf->Records) {
        PutU32(b, std::uint32_t(r.Op));
        PutU32(b, std::uint32_t(r.I.size()));
        for (std::int32_t v : r.I)
            PutU32(b, std::uint32_t(v));
        PutU32(b, std::uint32_t(r.S.size()));
        b.insert(b.end(), r.S.begin(), r.S.end());
        PutU32(b, std::uint32_t(r.B.size()));
        b.insert(b.end(), r.B.begin(), r.B.end());
    }
    if (!data)
        return UINT(b.size());
    if (size < b.size())
        return 0;
    std::memcpy(data, b.data(), b.size());
    return UINT(b.size());
}

std::int64_t MetafileRecordWork(std::size_t recordBytes)
{
    return 1 + std::int64_t(recordBytes / MetafileBytesPerWork);
}

std::size_t MetafilePrefixBytes(std::int64_t budget)
{
    // Records of `budget` work take fewer than budget * MetafileBytesPerWork bytes.
    const std::int64_t most = std::int64_t(1) << 40;
    return 4 + 11 * 4 + std::size_t(std::clamp<std::int64_t>(budget, 0, most)) * MetafileBytesPerWork;
}

namespace {

// Our format from `size` bytes of a file of `fileSize`; the records while their work is at most
// `budget`.
HENHMETAFILE ReadMetafile(UINT size, const BYTE* data, std::uint64_t fileSize, std::int64_t budget,
                          MetafilePrefixRead* read = nullptr)
{
    if (!data || size < 4 + 11 * 4 || std::memcmp(data, Magic, 4) != 0)
        throw EInvalidGraphic("Metafile is not valid");
    Reader rd{data, size, 4};
    auto mf = std::make_unique<GdiMetafile>();
    std::int32_t v[10];
    for (std::int32_t& x : v)
        x = std::int32_t(rd.U32());
    mf->Bounds = {v[0], v[1], v[2], v[3]};
    mf->Frame = {v[4], v[5], v[6], v[7]};
    mf->DpiX = v[8];
    mf->DpiY = v[9];
    if (mf->DpiX <= 0 || mf->DpiY <= 0 || mf->DpiX > 10000 || mf->DpiY > 10000)
        throw EInvalidGraphic("Metafile is not valid: resolution");
    // The records claimed must fit in the file (the least a record takes is 12 bytes).
    std::uint32_t count = rd.U32();
    if (count > (std::max<std::uint64_t>(fileSize, size) - rd.Pos) / 12)
        throw EInvalidGraphic("Metafile is not valid: count past the end");
    rd.Prefix = fileSize > size;
    mf->Records.reserve(std::size_t(std::clamp<std::int64_t>(budget, 0, count)));
    MetafilePrefixRead told;
    std::int64_t& work = told.Work;
    size_t start = rd.Pos;
    // The record being read: its kind and counts as far as they were read.
    std::uint32_t op = 0, ni = 0, ns = 0, nb = 0;
    // What the record being read takes once `more` bytes of it were read (at least), and what its
    // kind and counts tell it is priced at, were it the next one left out.
    auto tell = [&](std::uint64_t more) {
        const std::uint64_t bytes =
            std::max<std::uint64_t>(std::uint64_t(told.NextBytes),
                                    std::min<std::uint64_t>(rd.Pos - start + more, std::uint64_t(1) << 40));
        told.NextWork = MetafileRecordWork(std::size_t(bytes));
        told.NextBytes = std::int64_t(bytes);
        told.NextPlayWork = op ? Player::Least(MetaOp(op), ni, ns, nb) : MetafilePrice::RecordWork;
    };
    try {
        for (std::uint32_t i = 0; i < count; ++i) {
            start = rd.Pos;
            op = ni = ns = nb = 0;
            // Whether the record would pass the budget once `more` bytes of it were read.
            auto over = [&](std::uint64_t more) {
                tell(more);
                return work + told.NextWork > budget;
            };
            if (over(16))
                break;
            MetaRecord r;
            op = rd.U32();
            if (op == 0 || op >= std::uint32_t(MetaOp::Last))
                throw EInvalidGraphic("Metafile is not valid: unknown record");
            r.Op = MetaOp(op);
            ni = rd.U32();
            if (!rd.Prefix)
                rd.Fit(ni, 4); // claiming more than the file holds is damage, whatever the budget
            if (over(std::uint64_t(ni) * 4 + 8))
                break;
            rd.Fit(ni, 4);
            r.I.resize(ni);
            for (auto& x : r.I)
                x = std::int32_t(rd.U32());
            ns = rd.U32();
            if (!rd.Prefix)
                rd.Fit(ns, 1);
            if (over(std::uint64_t(ns) + 4))
                break;
            rd.Fit(ns, 1);
            r.S.assign(reinterpret_cast<const char*>(data + rd.Pos), ns);
            rd.Pos += ns;
            nb = rd.U32();
            if (!rd.Prefix)
                rd.Fit(nb, 1);
            if (over(nb))
                break;
            rd.Fit(nb, 1);
            r.B.assign(data + rd.Pos, data + rd.Pos + nb);
            rd.Pos += nb;
            work += MetafileRecordWork(rd.Pos - start);
            told.Bytes += std::int64_t(rd.Pos - start);
            told.NextWork = told.NextBytes = told.NextPlayWork = 0;
            mf->Records.push_back(std::move(r));
        }
    } catch (const PastPrefix&) {
        // Past the bytes given, and so past the budget: what was read is the picture, and the
        // record cut runs past them.
        rd.Pos = size;
        tell(1);
    }
    if (read)
        *read = told;
    return Register(std::move(mf));
}

} // namespace

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data)
{
    return ReadMetafile(size, data, size, std::numeric_limits<std::int64_t>::max());
}

HENHMETAFILE SetEnhMetaFileBitsWithin(UINT size, const BYTE* data, std::uint64_t fileSize,
                                      std::int64_t budget, MetafilePrefixRead* read)
{
    return ReadMetafile(size, data, fileSize, budget, read);
}
