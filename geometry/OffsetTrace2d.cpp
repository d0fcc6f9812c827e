// The topology of an offset, decided once: the pieces are cut where an end
// of one lies on another, the ends of the kept pieces are snapped into shared
// vertices within the tolerance (two loose ends a glancing corner left a
// little further apart are joined), pieces that cannot lie on a closed
// contour (an end that no other piece meets) are dropped, and one contour is
// walked from vertex to vertex with the turning rule.
#include "geometry/OffsetDetail2d.h"
#include "geometry/OffsetPieces2d.h"

#include "geometry/ElementHelpers2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/SpatialIndex2d.h"
#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace OffsetDetail {

namespace {

using Elements2dDetail::EndOf;
using Elements2dDetail::StartOf;

// A point at which a piece is cut: its position along the piece (a line's
// parameter, an arc's turn from its start) and the point itself.
// An end of a piece: Id is twice the piece's index, plus one for its end.
struct TEnd
{
    double x, y;
    uint32_t Id;
};

struct TCut
{
    double At;
    T2DPoint P;
};

// The ends of pieces in a hashed grid of cells about a piece's size,
// each end in one cell: a long thin band of pieces (a staircase) would leave
// a grid over its whole box either huge or far too coarse. Where the ends'
// box holds few cells for the ends, all cells are kept, row by row, without
// hashing.
class TEndGrid
{
public:
    // Boxes: those of the pieces, whose mean size sizes the cells.
    void Build(const std::vector<TEnd> &Ends, const std::vector<Elements2dDetail::TElemBox> &Boxes)
    {
        FEnds = &Ends;
        FHashed = false;
        FDenseOn = false;
        if (Ends.empty())
            return;
        double x1 = Ends[0].x, y1 = Ends[0].y, x2 = x1, y2 = y1;
        for (const TEnd &e : Ends) {
            x1 = std::min(x1, e.x);
            y1 = std::min(y1, e.y);
            x2 = std::max(x2, e.x);
            y2 = std::max(y2, e.y);
        }
        double size = 0;
        size_t boxed = 0;
        for (const Elements2dDetail::TElemBox &b : Boxes)
            if (b.Valid) {
                size += std::max(b.x2 - b.x1, b.y2 - b.y1);
                ++boxed;
            }
        double cell = boxed > 0 ? size / double(boxed) : 0;
        const double w = x2 - x1, h = y2 - y1;
        if (!(std::isfinite(w) && std::isfinite(h)))
            return;   // no grid: every query scans all ends
        if (!(cell > 0) || !std::isfinite(cell))
            cell = std::max(w, h);
        if (!(cell > 0))
            cell = 1;
        FX = x1;
        FY = y1;
        FScale = 1 / cell;
        if (!std::isfinite(FScale))
            FScale = 1;   // all ends in one point, cells of no size
        // Cells no finer than the ends' spread allows to number.
        if (!(w * FScale < 1e15) || !(h * FScale < 1e15))
            return;
        FNx = int64_t(w * FScale) + 1;
        FNy = int64_t(h * FScale) + 1;
        if (double(FNx) * double(FNy) <= double(8 * Ends.size() + 256)) {
            if (double(FNx) * double(FNy) > double(2 * Ends.size() + 256)) {
                // Cells twice as wide: a query's row is one run of ends
                // whatever its cells, and fewer cells are quicker to count.
                FScale /= 2;
                FNx = int64_t(w * FScale) + 1;
                FNy = int64_t(h * FScale) + 1;
            }
            // Few enough cells to keep them all, row by row: no hashing, and
            // the cells of a row of a query are one run of ends.
            const size_t cells = size_t(FNx * FNy);
            FStart.assign(cells + 1, 0);
            FBucketOf.resize(Ends.size());
            for (size_t k = 0; k < Ends.size(); ++k) {
                FBucketOf[k] = uint32_t(Cell(Ends[k].x, Ends[k].y));
                ++FStart[FBucketOf[k] + 1];
            }
            for (size_t c = 1; c < FStart.size(); ++c)
                FStart[c] += FStart[c - 1];
            FFill.assign(FStart.begin(), FStart.end() - 1);
            FDense.resize(Ends.size());
            for (size_t k = 0; k < Ends.size(); ++k)
                FDense[FFill[FBucketOf[k]]++] = Ends[k];
            FHashed = false;
            FDenseOn = true;
            return;
        }
        size_t buckets = 16;
        while (buckets < 2 * Ends.size())
            buckets *= 2;
        FMask = buckets - 1;
        FStart.assign(buckets + 1, 0);
        FSorted.resize(Ends.size());
        FBucketOf.resize(Ends.size());
        for (size_t k = 0; k < Ends.size(); ++k) {
            const int64_t cx = std::min(int64_t((Ends[k].x - FX) * FScale), FNx - 1);
            const int64_t cy = std::min(int64_t((Ends[k].y - FY) * FScale), FNy - 1);
            FBucketOf[k] = uint32_t(Bucket(cx, cy));
            ++FStart[FBucketOf[k] + 1];
        }
        for (size_t c = 1; c < FStart.size(); ++c)
            FStart[c] += FStart[c - 1];
        FFill.assign(FStart.begin(), FStart.end() - 1);
        for (size_t k = 0; k < Ends.size(); ++k) {
            const int64_t cx = std::min(int64_t((Ends[k].x - FX) * FScale), FNx - 1);
            const int64_t cy = std::min(int64_t((Ends[k].y - FY) * FScale), FNy - 1);
            FSorted[FFill[FBucketOf[k]]++] = TEntry{Ends[k], cx, cy};
        }
        FHashed = true;
    }

    // Calls Visit(End) once for each end with x1 <= x <= x2 and y1 <= y <= y2.
    template <class F>
    void ForEachIn(double x1, double y1, double x2, double y2, F &&Visit) const
    {
        const auto inside = [&](const TEnd &e) { return !(e.x < x1 || e.x > x2 || e.y < y1 || e.y > y2); };
        if (!FHashed && !FDenseOn) {
            for (const TEnd &e : *FEnds)
                if (inside(e))
                    Visit(e);
            return;
        }
        // Rounding is monotone: an end within the range lies in a cell
        // within the cells of the range's corners.
        const double fx1 = (x1 - FX) * FScale, fx2 = (x2 - FX) * FScale;
        const double fy1 = (y1 - FY) * FScale, fy2 = (y2 - FY) * FScale;
        if (!(fx2 >= 0 && fy2 >= 0 && fx1 < double(FNx) && fy1 < double(FNy)))
            return;
        const int64_t cx1 = int64_t(std::max(fx1, 0.0)), cy1 = int64_t(std::max(fy1, 0.0));
        const int64_t cx2 = int64_t(std::min(fx2, double(FNx - 1))), cy2 = int64_t(std::min(fy2, double(FNy - 1)));
        if (FDenseOn) {
            // Each end in its own cell, the cells of a row one after another.
            for (int64_t cy = cy1; cy <= cy2; ++cy) {
                const uint32_t to = FStart[size_t(cy * FNx + cx2) + 1];
                for (uint32_t k = FStart[size_t(cy * FNx + cx1)]; k < to; ++k)
                    if (inside(FDense[k]))
                        Visit(FDense[k]);
            }
            return;
        }
        if (double(cx2 - cx1 + 1) * double(cy2 - cy1 + 1) > double(FMask + 1)) {
            // More cells than buckets: every end once.
            for (const TEntry &e : FSorted)
                if (inside(e.End))
                    Visit(e.End);
            return;
        }
        // An end is met only through its own cell (cells share buckets).
        for (int64_t cy = cy1; cy <= cy2; ++cy)
            for (int64_t cx = cx1; cx <= cx2; ++cx) {
                const size_t c = Bucket(cx, cy);
                for (uint32_t k = FStart[c]; k < FStart[c + 1]; ++k) {
                    const TEntry &e = FSorted[k];
                    if (e.Cx == cx && e.Cy == cy && inside(e.End))
                        Visit(e.End);
                }
            }
    }

private:
    struct TEntry
    {
        TEnd End;
        int64_t Cx, Cy;
    };

    // The dense grid's cell of a point, as the hashed grid's cell numbers.
    size_t Cell(double X, double Y) const
    {
        const int64_t cx = std::min(int64_t((X - FX) * FScale), FNx - 1);
        const int64_t cy = std::min(int64_t((Y - FY) * FScale), FNy - 1);
        return size_t(cy * FNx + cx);
    }

    size_t Bucket(int64_t C, int64_t R) const
    {
        return size_t((uint64_t(C) * 0x9E3779B97F4A7C15ull ^ uint64_t(R) * 0xC2B2AE3D27D4EB4Full) >> 20) & FMask;
    }

    const std::vector<TEnd> *FEnds = nullptr;
    bool FHashed = false;
    bool FDenseOn = false;   // all cells kept, FDense by cell
    double FX = 0, FY = 0, FScale = 1;   // cells per unit
    int64_t FNx = 0, FNy = 0;
    size_t FMask = 0;
    std::vector<uint32_t> FStart, FFill, FBucketOf;
    std::vector<TEntry> FSorted;
    std::vector<TEnd> FDense;
};

// A box that surely holds the arc's box (Gabarits) of the piece, without
// working that one out: the box of its ends, grown by a radius a little
// over the arc's to each side whose axis direction the arc may pass (with a
// margin far over the span tests' widening and their rounding; the whole
// circle where the sweep is near none, a half or a whole turn, or the radius
// near the ends of the span tests' range, where the box takes other tests).
// False where it is not finite.
bool LooseArcBox(const TOffsetPiece &R, Elements2dDetail::TElemBox &Box)
{
    const T2DPoint v1 = Sub2D(R.P1, R.Center), v2 = Sub2D(R.P2, R.Center);
    const double l1 = LengthSqr2D(v1), l2 = LengthSqr2D(v2);
    const T2DPoint &s = R.ArcDir ? v1 : v2, &e = R.ArcDir ? v2 : v1;   // counter-clockwise from s to e
    const double ns = std::abs(s.x) + std::abs(s.y), ne = std::abs(e.x) + std::abs(e.y);
    const double cr = Cross2D(s, e);
    const bool whole = !(l1 > 1e-140 && l1 < 1e140 && l2 > 1e-140 && l2 < 1e140 && std::abs(cr) > 1e-2 * ns * ne);
    const bool minor = cr > 0;
    const double ms = 1e-6 * ns, me = 1e-6 * ne;
    const auto passes = [&](bool AtStart, bool AtEnd) { return whole || (minor ? AtStart && AtEnd : AtStart || AtEnd); };
    const double r = std::sqrt(l1) * (1 + 1e-6);
    T2DPoint mn = Min2D(R.P1, R.P2), mx = Max2D(R.P1, R.P2);
    const auto grow = [&](const T2DPoint &p) {
        mn = Min2D(mn, p);
        mx = Max2D(mx, p);
    };
    if (passes(s.y <= ms, e.y >= -me))
        grow(T2DPoint{R.Center.x + r, R.Center.y});
    if (passes(s.x >= -ms, e.x <= me))
        grow(T2DPoint{R.Center.x, R.Center.y + r});
    if (passes(s.y >= -ms, e.y <= me))
        grow(T2DPoint{R.Center.x - r, R.Center.y});
    if (passes(s.x <= ms, e.x >= -me))
        grow(T2DPoint{R.Center.x, R.Center.y - r});
    Box = Elements2dDetail::TElemBox{mn.x, mn.y, mx.x, mx.y, true};
    return std::isfinite(mn.x) && std::isfinite(mn.y) && std::isfinite(mx.x) && std::isfinite(mx.y);
}

// Appends to Out the pieces of E (a line or an arc) between its cuts, which
// lie inside it in the order of At.
void CutPiece(const T2DElement &E, const std::vector<TCut> &Cuts, std::vector<std::unique_ptr<T2DElement>> &Out)
{
    T2DPoint from = StartOf(&E);
    const auto add = [&](const T2DPoint &To) {
        std::unique_ptr<T2DElement> piece;
        if (E.IsLine())
            piece = std::make_unique<T2DLine>(from, To);
        else {
            const T2DArc &a = static_cast<const T2DArc &>(E);
            piece = std::make_unique<T2DArc>(from, To, a.Center, a.ArcDir);
        }
        piece->Data = E.Data;
        piece->SetColor(E.Color());
        Out.push_back(std::move(piece));
        from = To;
    };
    for (const TCut &c : Cuts)
        add(c.P);
    add(EndOf(&E));
}

// The unit tangent of a piece run forwards or backwards, at the start or
// the end of the run.
T2DPoint RunTangent(const T2DElement &E, bool Forward, bool AtStart)
{
    T2DPoint t;
    GetElemTangent(E, Forward ? AtStart : !AtStart, t);
    return Forward ? t : T2DPoint{-t.x, -t.y};
}

// The arrays of CutAtTouchingEnds and TraceByVertices, kept per thread from
// call to call: an offset of many small contours calls them for each, and
// fresh arrays every time cost more than the work on them.
struct TTraceStore
{
    std::vector<T2DElement *> Items, All;
    std::vector<Elements2dDetail::TElemBox> Boxes;
    std::vector<std::vector<TCut>> Cuts;
    std::vector<TCut> Kept;
    std::vector<uint32_t> Seen;
    std::vector<std::unique_ptr<T2DElement>> Made, Owned;
    std::vector<int32_t> Slot, Root, Vertex, Degree, Loose, Mate, First, List, Fill;
    std::vector<T2DPoint> At, EndPts;
    std::vector<uint8_t> Dup, Alive, Taken, Tried, LooseBox;
    std::vector<size_t> Order;
    std::vector<size_t> Keyed;
    std::vector<TEnd> Ends;
    TEndGrid Grid;
    std::vector<uint32_t> Found;
    std::vector<std::pair<double, size_t>> Starts;
    std::vector<std::pair<double, int32_t>> Sweep;   // ends by x, with their indices

    // Empties the arrays (freeing the pieces left in Owned and Made), and
    // lets go of them after a call on very many pieces.
    void Recycle() noexcept
    {
        if (Items.capacity() > (size_t(1) << 16)) {
            *this = TTraceStore{};
            return;
        }
        Owned.clear();
        Made.clear();
    }
};

} // namespace

double PositionOn(const T2DElement &E, const T2DPoint &P)
{
    if (E.IsLine()) {
        const T2DLine &l = static_cast<const T2DLine &>(E);
        const T2DPoint d = l.LineDir();
        const double len2 = Dot2D(d, d);
        return len2 > 0 ? Dot2D(Sub2D(P, l.Pos1), d) / len2 : 0;
    }
    const T2DArc &a = static_cast<const T2DArc &>(E);
    const T2DPoint u = Sub2D(a.Pos1, a.Center), v = Sub2D(P, a.Center);
    double t = std::atan2(Cross2D(u, v), Dot2D(u, v));
    if (!a.ArcDir)
        t = -t;
    if (t < 0)
        t += TwoPi;
    // A point a little before the start (the arc tests take it as on the
    // arc) comes before it, not after the end.
    const double sweep = a.ArcAngle();
    return t > sweep + (TwoPi - sweep) / 2 ? t - TwoPi : t;
}

double LengthOf(const T2DElement &E)
{
    return E.IsLine() ? 1 : static_cast<const T2DArc &>(E).ArcAngle();
}

bool TracedArc(T2DArc &Arc, const T2DPoint &A, const T2DPoint &B)
{
    const auto same = [](const T2DPoint &x, const T2DPoint &y) { return x.x == y.x && x.y == y.y; };
    const bool endsMoved = !same(Arc.Pos1, A) || !same(Arc.Pos2, B);
    // The sweep before; with the ends in place (signed zeros aside, which
    // the sweep does not see) it is taken below, only where it is needed.
    double sweep = endsMoved ? Arc.ArcAngle() : 0;
    Arc.Pos1 = A;
    Arc.Pos2 = B;
    const double r1 = Distance2D(Arc.Pos1, Arc.Center), r2 = Distance2D(Arc.Pos2, Arc.Center);
    const bool moved = endsMoved || std::abs(r1 - r2) > 1e-6;
    // Unmoved, the arc keeps its sweep and its bulge.
    if (!moved)
        return true;
    if (!endsMoved)
        sweep = Arc.ArcAngle();
    // Both ends on one circle (cut points lie within the tolerance of the
    // curves, moved ends as far): the centre moves onto the bisector of the
    // ends.
    {
        const T2DPoint m = Middle2D(Arc.Pos1, Arc.Pos2), c = Sub2D(Arc.Pos2, Arc.Pos1);
        const double len = Length2D(c);
        if (len > 0) {
            const T2DPoint u{-c.y / len, c.x / len};
            Arc.Center = AddScaled2D(m, u, Dot2D(Sub2D(Arc.Center, m), u));
        }
    }
    // Moved ends may have turned a short arc's sweep round (a hair of an arc
    // read as almost the whole circle), and an arc whose ends are not on one
    // circle but that bulges by nothing measurable is better straight than
    // given a centre far off.
    const double chord = Distance2D(Arc.Pos1, Arc.Pos2);
    return !(std::abs(Arc.ArcAngle() - sweep) > 0.5 || chord * chord / (8 * std::min(r1, r2)) < 1e-6);
}

void CutAtTouchingEnds(T2DElemList &P, std::vector<uint8_t> &Keep, const std::function<bool(const T2DElement &)> &KeepPart)
{
    if (!P.OwnsObjects())
        return;
    // P's lines and arcs as records (the cuts are found on those, see
    // TouchingEndCuts), with their Keep flags.
    std::vector<TOffsetPiece> pieces;
    std::vector<uint8_t> kept0;
    for (int k = 0; k < P.Count(); ++k) {
        const T2DElement *e = P.Objects(k);
        if (!e || !IsLineOrArc(*e))
            continue;
        TOffsetPiece r{};
        r.P1 = StartOf(e);
        r.P2 = EndOf(e);
        r.IsArc = e->IsArc();
        if (r.IsArc) {
            r.Center = static_cast<const T2DArc &>(*e).Center;
            r.ArcDir = static_cast<const T2DArc &>(*e).ArcDir;
        }
        r.Parent = k;
        pieces.push_back(r);
        kept0.push_back(Keep[size_t(k)]);
    }
    std::vector<TPieceCut> cuts;
    TouchingEndCuts(pieces, kept0, cuts);
    if (cuts.empty())
        return;
    const TThreadScratch<TTraceStore> lease;
    TTraceStore &S = lease.Store;
    // P rebuilt in its order, each cut piece replaced by its parts.
    std::vector<T2DElement *> &all = S.All;
    all.assign(P.begin(), P.end());
    std::vector<std::unique_ptr<T2DElement>> &made = S.Made;
    T2DElemList rebuilt;
    rebuilt.Reserve(int(all.size()));
    std::vector<uint8_t> &keep = S.Dup;   // Keep, rebuilt with P
    keep.clear();
    P.SetOwnsObjects(false);
    std::vector<TCut> &kept = S.Kept;
    size_t c = 0;
    for (size_t k = 0; k < all.size(); ++k) {
        T2DElement *e = all[k];
        kept.clear();
        // The cuts of the item at k (items are P's lines and arcs in order).
        for (; c < cuts.size() && pieces[cuts[c].Piece].Parent == int32_t(k); ++c)
            kept.push_back(TCut{0, cuts[c].P});
        if (kept.empty()) {
            rebuilt.Add(e);
            keep.push_back(Keep[k]);
            continue;
        }
        made.clear();
        CutPiece(*e, kept, made);
        for (auto &m : made) {
            keep.push_back(KeepPart(*m) ? 1 : 0);
            rebuilt.Add(std::move(m));
        }
        delete e;
    }
    Keep = keep;
    P.Clear();
    P.SetOwnsObjects(true);
    rebuilt.SetOwnsObjects(false);
    for (T2DElement *e : rebuilt)
        P.Add(e);
}

void TouchingEndCuts(const std::vector<TOffsetPiece> &Pieces, const std::vector<uint8_t> &Keep,
                     std::vector<TPieceCut> &Cuts)
{
    Cuts.clear();
    const size_t n0 = Pieces.size();
    if (n0 < 2)
        return;
    const TThreadScratch<TTraceStore> lease;
    TTraceStore &S = lease.Store;
    T2DLine line;
    T2DArc arc;
    const auto element = [&](const TOffsetPiece &Piece) -> const T2DElement & {
        if (!Piece.IsArc) {
            line.Pos1 = Piece.P1;
            line.Pos2 = Piece.P2;
            return line;
        }
        arc.Pos1 = Piece.P1;
        arc.Pos2 = Piece.P2;
        arc.Center = Piece.Center;
        arc.ArcDir = Piece.ArcDir;
        return arc;
    };
    std::vector<Elements2dDetail::TElemBox> &boxes = S.Boxes;
    boxes.resize(n0);
    std::vector<uint8_t> &loose = S.LooseBox;
    loose.assign(n0, 0);
    // A line's box from its ends; any box that holds a piece finds the same
    // ends within the tolerance of it. An arc's box is taken loose (see
    // LooseArcBox), and the ends it finds beyond the box of the arc's ends
    // are held to the arc's own box: the arcs' boxes are worked out only
    // where an end comes near.
    for (size_t i = 0; i < n0; ++i) {
        const TOffsetPiece &r = Pieces[i];
        Elements2dDetail::TElemBox &b = boxes[i];
        if (r.IsArc && LooseArcBox(r, b)) {
            loose[i] = 1;
            continue;
        }
        if (r.IsArc) {
            b = Elements2dDetail::ElemBox(&element(r));
            continue;
        }
        b.x1 = std::min(r.P1.x, r.P2.x);
        b.y1 = std::min(r.P1.y, r.P2.y);
        b.x2 = std::max(r.P1.x, r.P2.x);
        b.y2 = std::max(r.P1.y, r.P2.y);
        b.Valid = std::isfinite(b.x1) && std::isfinite(b.y1) && std::isfinite(b.x2) && std::isfinite(b.y2);
    }
    std::vector<TEnd> &ends = S.Ends;
    ends.clear();
    std::vector<uint32_t> &odd = S.Seen;
    odd.clear();
    for (size_t i = 0; i < n0; ++i)
        if (Keep[i])
            for (const bool atEnd : {false, true}) {
                const T2DPoint p = atEnd ? Pieces[i].P2 : Pieces[i].P1;
                const uint32_t id = uint32_t(2 * i + (atEnd ? 1 : 0));
                if (std::isfinite(p.x) && std::isfinite(p.y))
                    ends.push_back(TEnd{p.x, p.y, id});
                else
                    odd.push_back(id);
            }
    // Where an end of one piece lies on another away from that one's ends
    // (within the tolerance), the other is cut there: the crossing tests
    // leave such T-junctions where offsets meet at a glancing angle. The
    // ends of the kept pieces are put in a uniform grid; each piece looks
    // only at the ends in the cells its box covers (widened by the
    // tolerance). Ends with a coordinate that is not finite, and pieces
    // without a valid box, are paired with everything, as a box test cannot
    // reject them. Each piece's ends are tested in the order of their ids,
    // so that its cuts come in that order.
    TEndGrid &grid = S.Grid;
    grid.Build(ends, boxes);
    std::vector<uint32_t> &found = S.Found;
    std::vector<TCut> &cuts = S.Kept;
    for (size_t j = 0; j < n0; ++j) {
        found.clear();
        const Elements2dDetail::TElemBox &b = boxes[j];
        const auto add = [&](uint32_t id) {
            if (id / 2 != j)
                found.push_back(id);
        };
        for (const uint32_t id : odd)
            add(id);
        const T2DPoint qs = Pieces[j].P1, qe = Pieces[j].P2;
        const auto addEnd = [&](const TEnd &e) {
            const T2DPoint p{e.x, e.y};
            if (!IsEqualPoints2D(p, qs) && !IsEqualPoints2D(p, qe))
                add(e.Id);
        };
        if (!b.Valid) {
            for (const TEnd &e : ends)
                addEnd(e);
        } else
            grid.ForEachIn(b.x1 - GeomAccuracy, b.y1 - GeomAccuracy, b.x2 + GeomAccuracy, b.y2 + GeomAccuracy,
                           addEnd);
        if (found.empty())
            continue;
        std::sort(found.begin(), found.end());
        const T2DElement &q = element(Pieces[j]);
        // A loose box's ends within the tolerance of the arc's ends' box lie
        // within its own box (which holds that one); the others are tested
        // against its own box, as the look-up would have.
        std::optional<Elements2dDetail::TElemBox> own;
        const auto inOwnBox = [&](const T2DPoint &p) {
            if (!loose[j] || !(std::isfinite(p.x) && std::isfinite(p.y)))
                return true;
            if (!(p.x < std::min(qs.x, qe.x) - GeomAccuracy || p.x > std::max(qs.x, qe.x) + GeomAccuracy ||
                  p.y < std::min(qs.y, qe.y) - GeomAccuracy || p.y > std::max(qs.y, qe.y) + GeomAccuracy))
                return true;
            if (!own)
                own = Elements2dDetail::ElemBox(&q);
            return !own->Valid || !(p.x < own->x1 - GeomAccuracy || p.x > own->x2 + GeomAccuracy ||
                                    p.y < own->y1 - GeomAccuracy || p.y > own->y2 + GeomAccuracy);
        };
        cuts.clear();
        for (const uint32_t id : found) {
            const TOffsetPiece &a = Pieces[id / 2];
            const T2DPoint p = (id & 1) ? a.P2 : a.P1;
            if (IsEqualPoints2D(p, qs) || IsEqualPoints2D(p, qe) || !inOwnBox(p))
                continue;
            if (!(q.DistanceToPoint(p) < GeomAccuracy))
                continue;
            const double pos = PositionOn(q, p);
            if (pos > 0 && pos < LengthOf(q))
                cuts.push_back(TCut{pos, p});
        }
        if (cuts.empty())
            continue;
        std::sort(cuts.begin(), cuts.end(), [](const TCut &x, const TCut &y) { return x.At < y.At; });
        // Cuts that coincide within the tolerance are one.
        const size_t first = Cuts.size();
        for (const TCut &x : cuts)
            if (Cuts.size() == first || !IsEqualPoints2D(Cuts.back().P, x.P))
                Cuts.push_back(TPieceCut{uint32_t(j), x.P});
    }
}

namespace {

// TraceByVertices, or with All every closed loop of P's pieces, each run
// forwards (see TraceLoops).
bool Trace(T2DElemList &P, T2DElemList &Dest, int Orientation, const T2DPoint *Near, bool All)
{
    if (P.Count() == 0 || !P.First())
        return false;
    if (All) {
        // Whole circles are loops by themselves.
        if (!P.OwnsObjects())
            return false;
        for (int k = P.Count() - 1; k >= 0; --k)
            if (P.Objects(k) && P.Objects(k)->IsCircle())
                Dest.Add(std::unique_ptr<T2DElement>(P.Extract(k)));
        if (P.Count() == 0)
            return true;
    } else if (P.First()->IsCircle()) {
        T2DElement *c = P.Extract(0);
        Dest.Add(std::unique_ptr<T2DElement>(c));
        return true;
    }
    if (!All && !IsLineOrArc(*P.First()))
        return false;

    // Take the pieces over; what is not traced dies with them.
    if (!P.OwnsObjects())
        return false;
    const TThreadScratch<TTraceStore> lease;
    TTraceStore &S = lease.Store;
    std::vector<std::unique_ptr<T2DElement>> &owned = S.Owned;
    owned.clear();
    {
        std::vector<T2DElement *> &all = S.All;
        all.assign(P.begin(), P.end());
        P.SetOwnsObjects(false);
        P.Clear();
        P.SetOwnsObjects(true);
        for (T2DElement *e : all) {
            if (e && e->Owner() == &P)
                e->SetOwner(nullptr);
            owned.emplace_back(e);
        }
    }
    std::vector<T2DElement *> &items = S.Items;
    items.clear();
    // Where each item is owned (the slot in owned), for the hand-over.
    std::vector<int32_t> &slotOf = S.Slot;
    slotOf.clear();
    for (size_t k = 0; k < owned.size(); ++k)
        if (owned[k] && IsLineOrArc(*owned[k])) {
            items.push_back(owned[k].get());
            slotOf.push_back(int32_t(k));
        }
    if (items.empty())
        return false;
    const size_t n = items.size();

    // 2. Ends equal within the tolerance become one vertex (transitively),
    // and take its point: the pieces of the contour then meet exactly.
    std::vector<int32_t> &root = S.Root;
    root.resize(2 * n);
    std::iota(root.begin(), root.end(), 0);
    const auto find = [&](int32_t k) {
        while (root[size_t(k)] != k)
            k = root[size_t(k)] = root[size_t(root[size_t(k)])];
        return k;
    };
    // End v of the pieces: the start of piece v / 2 for even v, else its end.
    const auto pointOf = [&](int32_t v) { return (v & 1) ? EndOf(items[size_t(v) >> 1]) : StartOf(items[size_t(v) >> 1]); };
    {
        // End k meets end m at P and Q. A piece's own ends are not joined
        // directly: a short piece (a corner arc of a tiny radius) stays
        // between its neighbours.
        const auto join = [&](size_t k, size_t m, const T2DPoint &P, const T2DPoint &Q) {
            if ((m >> 1) != (k >> 1) && IsEqualPoints2D(Q, P)) {
                const int32_t a = find(int32_t(k)), b = find(int32_t(m));
                if (a != b)
                    root[size_t(std::max(a, b))] = std::min(a, b);
            }
        };
        // The ends are read once into a flat array and compared along x
        // (below); where too many share an x (a tall column of pieces), or
        // an end is not finite, through the end index. Each pair is joined
        // once, from its lower end: the vertices are the least ends of the
        // classes, whatever the order of the joins (and joins made before
        // the index takes over are joins it makes again).
        std::vector<T2DPoint> &pts = S.EndPts;
        pts.resize(2 * n);
        bool finite = true;
        for (size_t k = 0; k < 2 * n; ++k) {
            pts[k] = pointOf(int32_t(k));
            finite = finite && std::isfinite(pts[k].x);
        }
        bool swept = false;
        if (finite) {
            // By x, each end against those after it less than the tolerance
            // further (rounding keeps the differences in order along the
            // sorted ends), which are all the pairs that IsEqualPoints2D can
            // pass.
            // Sorted as x with the end beside it (no look-up through the
            // ends per comparison); ties may come in any order, as the
            // pairs looked at are all those within the tolerance.
            std::vector<std::pair<double, int32_t>> &keyed = S.Sweep;
            keyed.resize(2 * n);
            for (size_t k = 0; k < 2 * n; ++k)
                keyed[k] = {pts[k].x, int32_t(k)};
            std::sort(keyed.begin(), keyed.end(),
                      [](const std::pair<double, int32_t> &a, const std::pair<double, int32_t> &b) {
                          return a.first < b.first;
                      });
            const size_t budget = 16 * n + 1024;
            size_t looks = 0;
            swept = true;
            for (size_t a = 0; a < keyed.size() && swept; ++a) {
                const double x = keyed[a].first;
                size_t b = a + 1;
                for (; b < keyed.size() && keyed[b].first - x < GeomAccuracy; ++b) {
                    const size_t k = size_t(std::min(keyed[a].second, keyed[b].second)),
                                 m = size_t(std::max(keyed[a].second, keyed[b].second));
                    join(k, m, pts[k], pts[m]);
                }
                looks += b - a;
                swept = looks <= budget;
            }
        }
        if (!swept) {
            const Elements2dDetail::TElemEnds ends(items);
            for (size_t k = 0; k < 2 * n; ++k) {
                const T2DPoint p = pts[k];
                ends.ForEachNear(p, [&](size_t i, bool End) {
                    const size_t m = 2 * i + (End ? 1 : 0);
                    if (m > k)
                        join(k, m, p, pts[m]);
                });
            }
        }
    }
    std::vector<int32_t> &vertex = S.Vertex;
    vertex.resize(2 * n);
    for (size_t k = 0; k < 2 * n; ++k)
        vertex[k] = find(int32_t(k));
    std::vector<uint8_t> &dup = S.Dup;
    dup.assign(n, 0);
    std::vector<T2DPoint> &at = S.At;
    at.resize(2 * n);
    for (size_t k = 0; k < 2 * n; ++k)
        at[k] = pointOf(vertex[k]);
    for (size_t i = 0; i < n; ++i) {
        T2DElement *e = items[i];
        if (e->IsLine()) {
            static_cast<T2DLine *>(e)->Pos1 = at[2 * i];
            static_cast<T2DLine *>(e)->Pos2 = at[2 * i + 1];
            continue;
        }
        T2DArc &a = static_cast<T2DArc &>(*e);
        if (!TracedArc(a, at[2 * i], at[2 * i + 1])) {
            auto line = std::make_unique<T2DLine>(a.Pos1, a.Pos2);
            line->Data = a.Data;
            line->SetColor(a.Color());
            items[i] = line.get();
            slotOf[i] = int32_t(owned.size());
            owned.push_back(std::move(line));
        }
    }
    // Pieces that run between the same two vertices along the same curve
    // (the same piece cut twice from caps that overlap) are one.
    {
        std::vector<size_t> &order = S.Order;
        order.resize(n);
        std::iota(order.begin(), order.end(), 0);
        const auto key = [&](size_t i) {
            return std::pair<int32_t, int32_t>(std::min(vertex[2 * i], vertex[2 * i + 1]),
                                               std::max(vertex[2 * i], vertex[2 * i + 1]));
        };
        {
            // By the key, then the index: two stable counting sorts over the
            // vertices (which are ends, fewer than 2 n), by the greater one
            // and then by the lesser.
            std::vector<size_t> &byHi = S.Keyed;
            byHi.resize(n);
            std::vector<int32_t> &count = S.Fill;
            const auto pass = [&](const std::vector<size_t> &From, std::vector<size_t> &To, bool Lesser) {
                count.assign(2 * n + 1, 0);
                const auto vertexOf = [&](size_t i) {
                    const int32_t a = vertex[2 * i], b = vertex[2 * i + 1];
                    return size_t(Lesser ? std::min(a, b) : std::max(a, b));
                };
                for (size_t i = 0; i < n; ++i)
                    ++count[vertexOf(i) + 1];
                for (size_t v = 1; v < count.size(); ++v)
                    count[v] += count[v - 1];
                for (const size_t i : From)
                    To[size_t(count[vertexOf(i)]++)] = i;
            };
            pass(order, byHi, false);
            pass(byHi, order, true);
        }
        // 0: another curve; 1: the same run the same way; 2: the other way.
        const auto same = [&](size_t a, size_t b) {
            const T2DElement &x = *items[a], &y = *items[b];
            if (x.ElType() != y.ElType())
                return 0;
            const bool sameEnds = vertex[2 * a] == vertex[2 * b];
            if (x.IsLine())
                return sameEnds ? 1 : 2;
            const T2DArc &p = static_cast<const T2DArc &>(x), &q = static_cast<const T2DArc &>(y);
            if (!IsEqualPoints2D(p.Center, q.Center))
                return 0;
            // The reverse of the same arc runs between the same ends with
            // the other direction of turn; two arcs of one circle from each
            // end to the other turning the same way are its two parts (a
            // circle of two arcs), as are two from the same end turning
            // either way.
            if (sameEnds)
                return p.ArcDir == q.ArcDir ? 1 : 0;
            return p.ArcDir != q.ArcDir ? 2 : 0;
        };
        // The same curve run both ways by two offset pieces bounds a region
        // of no width (the offsets from both sides of a channel exactly twice
        // the distance wide meeting along it): all such pieces drop out, so
        // the parts on either side close on their own. (A bridge or a cap
        // may run back along a piece: that is kept.)
        for (size_t k = 0; k < n;) {
            size_t m = k + 1;
            while (m < n && key(order[m]) == key(order[k]))
                ++m;
            for (size_t x = k; x < m; ++x) {
                bool against = false;
                for (size_t y = x + 1; y < m; ++y) {
                    const int how = dup[order[y]] == 2 ? 0 : same(order[x], order[y]);
                    const bool offsets = items[order[x]]->Data && items[order[y]]->Data;
                    // A line run back by a bridge is one piece, as before.
                    if ((how == 1 || (how == 2 && !offsets && items[order[x]]->IsLine())) && !dup[order[x]])
                        dup[order[y]] = 1;
                    else if (how == 2 && offsets) {
                        dup[order[y]] = 2;
                        against = true;
                    }
                }
                if (against)
                    dup[order[x]] = 2;
            }
            k = m;
        }
    }

    // 3. Pieces with both ends in one vertex drop out, then, over and over,
    // every piece with an end that no other piece meets: it cannot lie on
    // a closed contour (slivers beyond a glancing crossing, dead ends).
    std::vector<uint8_t> &alive = S.Alive;
    alive.assign(n, 1);
    std::vector<int32_t> &degree = S.Degree;
    degree.assign(2 * n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (vertex[2 * i] == vertex[2 * i + 1] || dup[i]) {
            alive[i] = 0;
            continue;
        }
        ++degree[size_t(vertex[2 * i])];
        ++degree[size_t(vertex[2 * i + 1])];
    }
    // Two loose ends a little more than the tolerance apart are one vertex:
    // where the offsets of two elements meeting almost tangentially pass each
    // other at a glancing angle, no crossing is found and their corner is
    // left that far open. Each is joined to its nearest loose end within
    // GapReach, and both move to the middle.
    {
        constexpr double GapReach = 3 * GeomAccuracy;
        std::vector<int32_t> &loose = S.Loose;
        loose.clear();
        for (size_t k = 0; k < 2 * n; ++k)
            if (alive[k >> 1] && degree[size_t(vertex[k])] == 1)
                loose.push_back(int32_t(k));
        std::sort(loose.begin(), loose.end(), [&](int32_t a, int32_t b) { return at[size_t(a)].x < at[size_t(b)].x; });
        std::vector<int32_t> &mate = S.Mate;
        mate.assign(loose.size(), -1);
        for (size_t a = 0; a < loose.size(); ++a) {
            double best = GapReach;
            for (size_t b = a + 1; b < loose.size() && at[size_t(loose[b])].x - at[size_t(loose[a])].x < GapReach; ++b) {
                const double d = Distance2D(at[size_t(loose[a])], at[size_t(loose[b])]);
                if (d < best && (loose[a] >> 1) != (loose[b] >> 1)) {
                    best = d;
                    mate[a] = int32_t(b);
                }
            }
        }
        for (size_t a = 0; a < loose.size(); ++a) {
            const int32_t b = mate[a];
            if (b < 0)
                continue;
            const int32_t ka = loose[a], kb = loose[size_t(b)];
            const int32_t va = vertex[size_t(ka)], vb = vertex[size_t(kb)];
            if (va == vb || degree[size_t(va)] != 1 || degree[size_t(vb)] != 1)
                continue;
            const T2DPoint m = Middle2D(at[size_t(ka)], at[size_t(kb)]);
            for (const int32_t k : {ka, kb}) {
                vertex[size_t(k)] = va;
                at[size_t(k)] = m;
                T2DElement *e = items[size_t(k) >> 1];
                T2DPoint &p = e->IsLine() ? ((k & 1) ? static_cast<T2DLine *>(e)->Pos2 : static_cast<T2DLine *>(e)->Pos1)
                                          : ((k & 1) ? static_cast<T2DArc *>(e)->Pos2 : static_cast<T2DArc *>(e)->Pos1);
                p = m;
            }
            degree[size_t(va)] = 2;
            degree[size_t(vb)] = 0;
            for (const int32_t k : {ka, kb}) {
                const size_t i = size_t(k) >> 1;
                if (alive[i] && vertex[2 * i] == vertex[2 * i + 1]) {
                    alive[i] = 0;
                    degree[size_t(va)] -= 2;
                }
            }
        }
    }
    // Incidence: the pieces at each vertex.
    std::vector<int32_t> &first = S.First, &list = S.List;
    first.assign(2 * n + 1, 0);
    for (size_t i = 0; i < n; ++i)
        if (alive[i])
            for (int s = 0; s < 2; ++s)
                ++first[size_t(vertex[2 * i + size_t(s)]) + 1];
    for (size_t k = 1; k < first.size(); ++k)
        first[k] += first[k - 1];
    list.resize(size_t(first.back()));
    {
        std::vector<int32_t> &fill = S.Fill;
        fill.assign(first.begin(), first.end() - 1);
        for (size_t i = 0; i < n; ++i)
            if (alive[i])
                for (int s = 0; s < 2; ++s)
                    list[size_t(fill[size_t(vertex[2 * i + size_t(s)])]++)] = int32_t(2 * i + size_t(s));
    }
    std::vector<int32_t> &loose = S.Loose;
    loose.clear();
    for (size_t v = 0; v < 2 * n; ++v)
        if (degree[v] == 1)
            loose.push_back(int32_t(v));
    while (!loose.empty()) {
        const int32_t v = loose.back();
        loose.pop_back();
        for (int32_t k = first[size_t(v)]; k < first[size_t(v) + 1]; ++k) {
            const size_t i = size_t(list[size_t(k)]) >> 1;
            if (!alive[i])
                continue;
            alive[i] = 0;
            for (int s = 0; s < 2; ++s) {
                const int32_t w = vertex[2 * i + size_t(s)];
                if (--degree[size_t(w)] == 1)
                    loose.push_back(w);
            }
        }
    }
    // The start piece may have gone (its ends snapped into one vertex, a
    // dead end): the genuine offset piece left nearest to it starts instead.
    size_t first0 = 0;
    if (!All && !alive[0]) {
        const T2DPoint m = Middle2D(at[0], at[1]);
        double best = GeomInfinity;
        bool any = false;
        for (size_t i = 1; i < n; ++i)
            if (alive[i] && items[i]->Data) {
                const double d = items[i]->DistanceToPoint(m);
                if (!any || d < best) {
                    best = d;
                    first0 = i;
                    any = true;
                }
            }
        if (!any)
            return false;
    }

    // 4. The walk: from the start piece's end, at every vertex the sharpest
    // left turn among the pieces not yet taken (on a tie the tightest
    // counter-clockwise arc, then a line, then the widest clockwise one); a
    // piece that doubles straight back only when nothing else goes on.
    struct TStep
    {
        size_t Piece;
        bool Forward;
    };
    std::vector<TStep> path;
    std::vector<uint8_t> &taken = S.Taken;
    taken.assign(n, 0);
    const auto walk = [&](size_t From) {
        path.assign(1, TStep{From, true});
        taken[From] = 1;
        const int32_t home = vertex[2 * From];
        int32_t v = vertex[2 * From + 1];
        while (v != home) {
            if (path.size() > n)
                return false;
            // A vertex with one way on (the most of them) takes it without
            // measuring the turn.
            int32_t only = -1, ways = 0;
            for (int32_t k = first[size_t(v)]; k < first[size_t(v) + 1] && ways < 2; ++k) {
                const size_t i = size_t(list[size_t(k)]) >> 1;
                if (alive[i] && !taken[i] && !(All && (list[size_t(k)] & 1))) {
                    only = list[size_t(k)];
                    ++ways;
                }
            }
            if (ways == 0)
                return false;
            if (ways == 1) {
                const size_t i = size_t(only) >> 1;
                const bool forward = (only & 1) == 0;
                taken[i] = 1;
                path.push_back(TStep{i, forward});
                v = vertex[2 * i + (forward ? 1 : 0)];
                continue;
            }
            const TStep &last = path.back();
            const T2DPoint t = RunTangent(*items[last.Piece], last.Forward, false);
            int64_t best = -1;
            bool bestForward = true, bestBack = true, bestAgainst = true;
            double bestAngle = -Pi, bestTie = -1e9;
            for (int32_t k = first[size_t(v)]; k < first[size_t(v) + 1]; ++k) {
                const size_t i = size_t(list[size_t(k)]) >> 1;
                if (!alive[i] || taken[i])
                    continue;
                const bool forward = (list[size_t(k)] & 1) == 0;
                if (All && !forward)
                    continue;
                const T2DElement &c = *items[i];
                const T2DPoint d = RunTangent(c, forward, true);
                const bool back = Elements2dDetail::DoublesBack(t, d);
                const double a = Elements2dDetail::TurnAngle(t, d);
                const double tie =
                    Elements2dDetail::TurnTie(c, c.IsArc() && static_cast<const T2DArc &>(c).ArcDir == forward);
                // An offset piece has the offset on its left: run backwards
                // it leads into another loop that touches this one at the
                // vertex (a channel exactly twice the distance wide), taken
                // only when nothing else goes on.
                const bool against = Orientation != 0 && !forward;
                const bool better =
                    best < 0 || (bestBack && !back) ||
                    (back == bestBack &&
                     ((bestAgainst && !against) ||
                      (against == bestAgainst && (a > bestAngle + GeomAccuracy ||
                                                  (std::abs(a - bestAngle) < GeomAccuracy && tie > bestTie)))));
                if (better) {
                    best = int64_t(i);
                    bestForward = forward;
                    bestBack = back;
                    bestAgainst = against;
                    bestAngle = a;
                    bestTie = tie;
                }
            }
            if (best < 0)
                return false;
            taken[size_t(best)] = 1;
            path.push_back(TStep{size_t(best), bestForward});
            v = vertex[2 * size_t(best) + (bestForward ? 1 : 0)];
        }
        return true;
    };
    // Twice the signed area the walked path encloses, about its first point
    // (its joints meet within the tolerance, which about the origin would
    // count as much as the path's distance from it).
    const auto pathArea = [&] {
        double a = 0;
        const T2DPoint o = path.empty() ? T2DPoint{} : StartOf(items[path.front().Piece]);
        for (const TStep &st : path) {
            const T2DElement &e = *items[st.Piece];
            const T2DPoint p = StartOf(&e), q = EndOf(&e);
            double twice = Cross2D(Sub2D(p, o), Sub2D(q, o));
            if (e.IsArc()) {
                const T2DArc &arc = static_cast<const T2DArc &>(e);
                const double r = arc.ArcRadius(), t = arc.ArcAngle();
                twice += (arc.ArcDir ? 1 : -1) * r * r * (t - std::sin(t));
            }
            a += st.Forward ? twice : -twice;
        }
        return a;
    };
    if (All) {
        // Every loop: walks from each piece not yet taken, the genuine offset
        // pieces first. A walk that finds no way home gives its pieces back
        // (they may close a loop from another start) and spends its start.
        bool any = false;
        for (const bool genuine : {true, false})
            for (size_t i = 0; i < n; ++i) {
                if (!alive[i] || taken[i] || (items[i]->Data != nullptr) != genuine)
                    continue;
                if (!walk(i)) {
                    for (const TStep &st : path)
                        taken[st.Piece] = 0;
                    taken[i] = 1;
                    continue;
                }
                for (const TStep &st : path)
                    Dest.Add(std::move(owned[size_t(slotOf[st.Piece])]));
                any = true;
            }
        return any;
    }

    // Each try walks up to all pieces: a few are enough for the slivers
    // and holes met in practice.
    constexpr int MaxTries = 16;
    const bool closed0 = walk(first0);
    if (!closed0 && Orientation == 0)
        return false;
    if (!closed0 || (Orientation != 0 && (pathArea() > 0) != (Orientation > 0))) {
        // A loop running against the source bounds a hole of the offset (or
        // a twist of it), not its outline, and a start may lead nowhere: the
        // genuine offset pieces nearest to Near that no try took yet start
        // the next tries, and the first loop is the answer only when none
        // runs the right way.
        // A try may run along pieces of a loop set aside (a hole's loop can
        // take an outline piece backwards); only its start must be new.
        std::vector<TStep> firstPath = path;
        std::vector<uint8_t> &tried = S.Tried;
        tried.assign(n, 0);
        // A loop set aside starts no further try; a walk that found no way
        // home only spends its start (it may have run into a sliver that a
        // start elsewhere passes by).
        const auto setAside = [&](bool Closes, size_t From) {
            if (Closes)
                for (const TStep &st : path)
                    tried[st.Piece] = 1;
            tried[From] = 1;
        };
        setAside(closed0, first0);
        std::vector<std::pair<double, size_t>> &starts = S.Starts;
        starts.clear();
        for (size_t i = 0; i < n; ++i)
            if (alive[i] && !tried[i] && items[i]->Data)
                starts.emplace_back(Near ? items[i]->DistanceToPoint(*Near) : 0.0, i);
        std::sort(starts.begin(), starts.end());
        bool found = false;
        int tries = 0;
        for (const auto &[d, i] : starts) {
            (void)d;
            if (tried[i])
                continue;
            if (++tries > MaxTries)
                break;
            for (const TStep &st : path)
                taken[st.Piece] = 0;
            const bool closes = walk(i);
            setAside(closes, i);
            if (closes && (pathArea() > 0) == (Orientation > 0)) {
                found = true;
                break;
            }
        }
        if (!found && !closed0)
            return false;
        if (!found)
            path = std::move(firstPath);
    }

    // The pieces of the contour go to Dest in order, each run forwards.
    for (const TStep &s : path) {
        std::unique_ptr<T2DElement> e = std::move(owned[size_t(slotOf[s.Piece])]);
        if (!s.Forward)
            e->InvertDirection();
        Dest.Add(std::move(e));
    }
    return true;
}

} // namespace

bool TraceByVertices(T2DElemList &P, T2DElemList &Dest, int Orientation, const T2DPoint *Near)
{
    return Trace(P, Dest, Orientation, Near, false);
}

bool TraceLoops(T2DElemList &P, T2DElemList &Dest)
{
    return Trace(P, Dest, 0, nullptr, true);
}

} // namespace OffsetDetail
