// The boolean's edges and their pairing: the operands' elements as edges,
// the crossings of two edges, and the sweep along x that finds the pairs of
// edges that come within the tolerance of each other and the cuts they make.
#include "geometry/BooleanArrangementParts2d.h"

#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <tuple>
#include <vector>

namespace BooleanDetail::Arrangement {

bool AddEdges(const T2DElemList &L, uint8_t Op, std::vector<TEdge> &Out)
{
    // Each edge starts as a copy of a blank one, written before the loop:
    // emplace_back() would clear it by a string store, slow to start for
    // so few bytes.
    const TEdge blank{};
    for (const T2DElement *e : L) {
        // Made in place: a copy of an edge just written field by field
        // waits for the narrow stores to land.
        TEdge &x = Out.emplace_back(blank);
        x.Op = Op;
        x.Src = e;
        if (e->IsLine()) {
            const T2DLine &l = static_cast<const T2DLine &>(*e);
            x.P1 = l.Pos1;
            x.P2 = l.Pos2;
        } else if (e->IsArc()) {
            const T2DArc &a = static_cast<const T2DArc &>(*e);
            x.Arc = true;
            x.P1 = a.Pos1;
            x.P2 = a.Pos2;
            x.C = a.Center;
            x.R = a.ArcRadius();
            x.Sweep = (a.ArcDir ? 1 : -1) * a.ArcAngle();
            if (!(x.R > 0) || x.Sweep == 0) {
                x.Arc = false;   // no round to it: its chord
                x.Sweep = 0;
            }
            x.C0 = x.C;
            x.R0 = x.R;
        } else if (e->IsCircle()) {
            // Two halves, counter-clockwise (the even-odd rule reads no
            // direction).
            const T2DCircle &c = static_cast<const T2DCircle &>(*e);
            if (!(c.CirRadius > 0) || !Finite(c.Center) || !std::isfinite(c.CirRadius))
                return false;
            x.Arc = true;
            x.C = c.Center;
            x.R = c.CirRadius;
            x.C0 = x.C;
            x.R0 = x.R;
            x.Sweep = Pi;
            x.P1 = T2DPoint{c.Center.x + c.CirRadius, c.Center.y};
            x.P2 = T2DPoint{c.Center.x - c.CirRadius, c.Center.y};
            SetBox(x);
            x.Circle = true;
            TEdge second = x;
            std::swap(second.P1, second.P2);
            SetBox(second);
            second.Circle = false;
            Out.push_back(second);
            continue;
        } else
            return false;
        if (!Finite(x.P1) || !Finite(x.P2) || (x.Arc && (!Finite(x.C) || !std::isfinite(x.R))))
            return false;
        SetBox(x);
    }
    return true;
}

int Crossings(const TEdge &E, const TEdge &F, T2DPoint Out[2], bool &Touch)
{
    if (!E.Arc && !F.Arc) {
        const T2DPoint d1{E.P2.x - E.P1.x, E.P2.y - E.P1.y}, d2{F.P2.x - F.P1.x, F.P2.y - F.P1.y};
        const TLineCross c = LineCross(E.P1.x, E.P1.y, d1.x, d1.y, F.P1.x, F.P1.y, d2.x, d2.y);
        if (c.Den == 0)
            return 0;
        const double t = c.T / c.Den, s = c.S / c.Den;
        if (!(t > 0 && t < 1 && s > 0 && s < 1))
            return 0;
        Out[0] = T2DPoint{E.P1.x + d1.x * t, E.P1.y + d1.y * t};
        return 1;
    }
    if (E.Arc != F.Arc) {
        const TEdge &l = E.Arc ? F : E, &a = E.Arc ? E : F;
        const T2DPoint d{l.P2.x - l.P1.x, l.P2.y - l.P1.y};
        const double len = std::hypot(d.x, d.y);
        if (!(len > 0))
            return 0;
        const T2DPoint u{d.x / len, d.y / len};
        const T2DPoint w{a.C.x - l.P1.x, a.C.y - l.P1.y};
        const double along = w.x * u.x + w.y * u.y, off = Cross(u, w);   // the centre's foot and distance
        const T2DPoint foot{l.P1.x + u.x * along, l.P1.y + u.y * along};
        const double h2 = a.R * a.R - off * off;
        if (h2 < Tol * Tol / 4) {
            // Touching, crossing where the two points are one vertex, or
            // passing within the tolerance: one point.
            if (std::abs(std::abs(off) - a.R) >= Tol)
                return 0;
            Touch = true;
            Out[0] = foot;
            return 1;
        }
        const double h = std::sqrt(h2);
        Out[0] = T2DPoint{foot.x - u.x * h, foot.y - u.y * h};
        Out[1] = T2DPoint{foot.x + u.x * h, foot.y + u.y * h};
        return 2;
    }
    const double dx = F.C.x - E.C.x, dy = F.C.y - E.C.y, d = std::hypot(dx, dy);
    if (!(d > Tol)) {
        // The same round or nearly: the ends on each other cut them. But two
        // rounds that part by more than the tolerance somewhere and cross
        // cross at two points far apart, near no end, however near their
        // centres lie: there each runs out of the other.
        const double dr = E.R - F.R;
        if (!(d > 0) || std::abs(dr) + d <= Tol)
            return 0;
        const T2DPoint u{dx / d, dy / d};
        const double a = (d * d + dr * (E.R + F.R)) / (2 * d), h2 = E.R * E.R - a * a;
        if (!(h2 >= Tol * Tol / 4))
            return 0;
        const double h = std::sqrt(h2);
        const T2DPoint m{E.C.x + u.x * a, E.C.y + u.y * a};
        Out[0] = T2DPoint{m.x - u.y * h, m.y + u.x * h};
        Out[1] = T2DPoint{m.x + u.y * h, m.y - u.x * h};
        return 2;
    }
    const double outer = d - (E.R + F.R), inner = d - std::abs(E.R - F.R);
    const T2DPoint u{dx / d, dy / d};
    const double a = (d * d + E.R * E.R - F.R * F.R) / (2 * d), h2 = E.R * E.R - a * a;
    if (h2 < Tol * Tol / 4) {
        // Touching, or within the tolerance of it: one point.
        Touch = true;
        if (std::abs(outer) < Tol) {
            Out[0] = T2DPoint{E.C.x + u.x * (E.R + outer / 2), E.C.y + u.y * (E.R + outer / 2)};
            return 1;
        }
        if (std::abs(inner) < Tol) {
            const double s = E.R >= F.R ? 1 : -1;
            Out[0] = T2DPoint{E.C.x + s * u.x * (E.R + s * inner / 2), E.C.y + s * u.y * (E.R + s * inner / 2)};
            return 1;
        }
        return 0;
    }
    const double h = std::sqrt(h2);
    const T2DPoint m{E.C.x + u.x * a, E.C.y + u.y * a};
    Out[0] = T2DPoint{m.x - u.y * h, m.y + u.x * h};
    Out[1] = T2DPoint{m.x + u.y * h, m.y - u.x * h};
    return 2;
}

namespace {

// The crossings of edges I and J (of any kind) inside both, written at Out
// (at most four points).
void AddCrossings(const std::vector<TEdge> &edges, int i, int j, TCut *&Out, bool &general)
{
    const TEdge &e = edges[size_t(i)], &f = edges[size_t(j)];
    CrossingsInside(e, f, [&](const T2DPoint &P, double UE, double UF, bool Touch) {
        const uint8_t kind = Touch ? 2 : e.Op != f.Op ? 1 : 3;
        Put(Out++, P, i, UE, kind);
        Put(Out++, P, j, UF, kind);
        general = general && !Touch;
    });
}

// The ends of each of edges I and J within the tolerance of the other
// (where both are lines, the way of PairCuts below is quicker).
void AddFeet(const std::vector<TEdge> &edges, int i, int j, TCut *&Out, bool &general)
{
    const TEdge &e = edges[size_t(i)], &f = edges[size_t(j)];
    for (const auto &[p, q, qi] : {std::tuple{&e, &f, j}, std::tuple{&f, &e, i}})
        for (const T2DPoint &v : {p->P1, p->P2}) {
            if (v.x < q->Min.x - Tol || v.x > q->Max.x + Tol || v.y < q->Min.y - Tol || v.y > q->Max.y + Tol)
                continue;
            if (!q->Arc) {
                // A line's own end has its foot at that end (no cut), an end
                // farther off its line than the tolerance none near: both
                // known without the foot.
                if ((v.x == q->P1.x && v.y == q->P1.y) || (v.x == q->P2.x && v.y == q->P2.y))
                    continue;
                const T2DPoint d = Sub2D(q->P2, q->P1);
                const double c = Cross(d, Sub2D(v, q->P1));
                if (c * c > Tol * Tol * (d.x * d.x + d.y * d.y) * (1 + 1e-6))
                    continue;
            }
            T2DPoint foot;
            double u;
            if (Foot(*q, v, foot, u) && Distance2D(foot, v) < Tol) {
                Put(Out++, foot, qi, u, 2);
                general = false;
            }
        }
}

// The edges by their least x, by index where the same (the order of the
// sweep), into St.ByMinX: bucketed by x in index order, then put in order by
// insertion (a sort of the pairs costs more). The bucket of an x never
// decreases with it, so an edge of an earlier bucket has the smaller x: one
// insertion over all of them moves each within its bucket alone, which
// spares a loop of a guessed length per bucket.
void SortByLeastX(const std::vector<TEdge> &edges, TArrangementStore &st)
{
    const int ne = int(edges.size());
    auto &order = st.ByMinX;
    // The least x and its bucket once per edge, side by side (the edges are
    // wide: each pass over them would read every one of their lines).
    double *xs = st.LeastX.data();
    int *bucketOf = st.BucketOf.data();
    // The ends are written as the points' first (the cuts' array holds
    // room for them), while each edge is at hand.
    TCut *ends = st.Cuts.data();
    double lo = GeomInfinity, hi = -GeomInfinity;
    for (int i = 0; i < ne; ++i) {
        const TEdge &e = edges[size_t(i)];
        Put(ends + 2 * i, e.P1, i, 0, 0);
        Put(ends + 2 * i + 1, e.P2, i, 1, 0);
        const double x = e.Min.x;
        xs[i] = x;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    const double perBucket = hi > lo ? ne / (hi - lo) : 0;
    if (ne < 2 || !std::isfinite(perBucket) || !std::isfinite(hi - lo)) {
        for (int i = 0; i < ne; ++i)
            order[size_t(i)] = {xs[i], i};
        std::sort(order.begin(), order.begin() + ne);
        return;
    }
    std::vector<int> &start = st.SweepBuckets;
    std::fill(start.begin(), start.begin() + ne + 1, 0);
    for (int i = 0; i < ne; ++i) {
        const double q = (xs[i] - lo) * perBucket;
        const int b = q >= ne - 1 ? ne - 1 : q > 0 ? int(q) : 0;
        bucketOf[i] = b;
        ++start[size_t(b) + 1];
    }
    bool crowded = false;
    for (int b = 0; b < ne; ++b) {
        crowded |= start[size_t(b) + 1] > 16;
        start[size_t(b) + 1] += start[size_t(b)];
    }
    for (int i = 0; i < ne; ++i)
        order[size_t(start[size_t(bucketOf[i])]++)] = {xs[i], i};
    if (!crowded) {
        for (int k = 1; k < ne; ++k) {
            const std::pair<double, int> v = order[size_t(k)];
            int m = k;
            for (; m > 0 && order[size_t(m) - 1].first > v.first; --m)
                order[size_t(m)] = order[size_t(m) - 1];
            order[size_t(m)] = v;
        }
        return;
    }
    // start[b] is now the end of bucket b. A crowded bucket (x gathered in
    // a cluster) is sorted, lest the insertion go quadratic.
    for (int b = 0, first = 0; b < ne; first = start[size_t(b)], ++b) {
        if (start[size_t(b)] - first > 16) {
            std::sort(order.begin() + first, order.begin() + start[size_t(b)]);
            continue;
        }
        for (int k = first + 1; k < start[size_t(b)]; ++k) {
            const std::pair<double, int> v = order[size_t(k)];
            int m = k;
            for (; m > first && order[size_t(m) - 1].first > v.first; --m)
                order[size_t(m)] = order[size_t(m) - 1];
            order[size_t(m)] = v;
        }
    }
}

} // namespace

bool PairCuts(const std::vector<TEdge> &edges, TArrangementStore &st)
{
    const int ne = int(edges.size());
    // The arrays are grown only: a resize down and up again would clear
    // them each call.
    auto &order = st.ByMinX;
    std::vector<TSweepEdge> &sweep = st.Sweep;
    std::vector<TSweepBox> &boxes = st.SweepBoxes;
    if (sweep.size() < size_t(ne)) {
        order.resize(size_t(ne));
        st.SweepBuckets.resize(size_t(ne) + 1);
        st.LeastX.resize(size_t(ne));
        st.BucketOf.resize(size_t(ne));
        sweep.resize(size_t(ne));
        boxes.resize(size_t(ne));
    }
    std::vector<TCut> &cuts = st.Cuts;
    cuts.resize(size_t(ne) * 2);
    SortByLeastX(edges, st);
    for (int k = 0; k < ne; ++k) {
        const int i = order[size_t(k)].second;
        const TEdge &e = edges[size_t(i)];
        TSweepEdge &s = sweep[size_t(k)];
        s.Xs = TLanes{e.P1.x, e.P2.x};
        s.Ys = TLanes{e.P1.y, e.P2.y};
        s.LoX = e.Min.x - Tol;
        s.HiX = e.Max.x + Tol;
        s.LoY = e.Min.y - Tol;
        s.HiY = e.Max.y + Tol;
        s.X1 = Lanes(e.P1.x);
        s.Y1 = Lanes(e.P1.y);
        const T2DPoint d = Sub2D(e.P2, e.P1);
        const double l2 = d.x * d.x + d.y * d.y;
        s.Dx = Lanes(d.x);
        s.Dy = Lanes(d.y);
        s.L2 = Lanes(l2);
        s.Near = Lanes(Tol * Tol * l2 * (1 + 1e-6));
        s.I = i;
        s.Arc = e.Arc;
        s.Op = e.Op;
        boxes[size_t(k)] = TSweepBox{e.Min.x, e.Min.y, e.Max.y};
    }

    // The pairs whose boxes meet, in the sweep's order, gathered without a
    // branch on each; then one run over them all (a loop over each edge's
    // few would guess its end wrong once an edge).
    std::vector<std::pair<int, int>> &met = st.Met;
    size_t np = 0;
    for (int oi = 0; oi < ne; ++oi) {
        if (met.size() < np + size_t(ne))
            met.resize(std::max(np + size_t(ne), met.size() * 2));
        const TSweepEdge &se = sweep[size_t(oi)];
        const double hiX = se.HiX, loY = se.LoY, hiY = se.HiY;
        for (int oj = oi + 1; oj < ne; ++oj) {
            const TSweepBox &b = boxes[size_t(oj)];
            if (b.MinX > hiX)
                break;
            met[np] = {oi, oj};
            np += !(b.MinY > hiY) & !(b.MaxY < loY);
        }
    }
    std::vector<TPairJob> &jobs = st.Jobs;
    if (jobs.size() < np * 5)
        jobs.resize(np * 5);
    TPairJob *job = jobs.data();
    size_t room = 0;   // how many points the jobs can make
    for (size_t k = 0; k < np; ++k) {
        const auto [oi, oj] = met[k];
        const TSweepEdge &se = sweep[size_t(oi)], &sf = sweep[size_t(oj)];
        if (se.Arc || sf.Arc) {
            *job++ = TPairJob{oi, oj, TPairJob::Arcs};
            room += 8;
            continue;
        }
        // In the order of the cuts: the crossing, the ends of the first near
        // the second, those of the second near the first.
        TLanes cf, ce;
        const unsigned ef = EndsMayLieNear(sf, se.Xs, se.Ys, cf), fe = EndsMayLieNear(se, sf.Xs, sf.Ys, ce);
        const bool cross = MayCross(se, sf, cf[0], ce[0]);
        *job = TPairJob{oi, oj, TPairJob::Crossing};
        job += cross;
        room += size_t(cross) * 3;
        *job = TPairJob{oj, oi, TPairJob::FirstEnd};
        job += ef & 1;
        *job = TPairJob{oj, oi, TPairJob::SecondEnd};
        job += ef >> 1;
        *job = TPairJob{oi, oj, TPairJob::FirstEnd};
        job += fe & 1;
        *job = TPairJob{oi, oj, TPairJob::SecondEnd};
        job += fe >> 1;
    }
    const size_t nj = size_t(job - jobs.data());
    room += nj;

    // The ends (first, so that they name the vertices), then the jobs'
    // points: up to four of a crossing, one of an end, eight of a pair with
    // an arc.
    bool general = true;
    cuts.resize(size_t(ne) * 2 + room);
    TCut *out = cuts.data() + size_t(ne) * 2;
    for (size_t k = 0; k < nj; ++k) {
        const TPairJob &jb = jobs[k];
        const TSweepEdge &q = sweep[size_t(jb.Q)], &o = sweep[size_t(jb.Other)];
        if (jb.What <= TPairJob::SecondEnd) {
            // The end's foot on the line: near where the end lies in the
            // line's grown box, the parameter in (0, 1) and the distance
            // below the tolerance.
            const T2DPoint v{o.Xs[jb.What], o.Ys[jb.What]};
            const double x1 = q.X1[0], y1 = q.Y1[0], dx = q.Dx[0], dy = q.Dy[0];
            const double u = AlongLine(v.x, v.y, x1, y1, dx, dy) / q.L2[0];
            const T2DPoint f{x1 + dx * u, y1 + dy * u};
            const bool inBox = !(v.x < q.LoX) & !(v.x > q.HiX) & !(v.y < q.LoY) & !(v.y > q.HiY);
            const bool near = inBox & (u > 0) & (u < 1) & (Distance2D(f, v) < Tol);
            Put(out, f, q.I, u, 2);
            out += near;
            general &= !near;
        } else if (jb.What == TPairJob::Crossing) {
            // Two lines: what Crossings and ParamOf work out for them, by
            // the same reckonings, from the sweep's records and without a
            // branch (a crossing of lines is no touch).
            const double x1 = q.X1[0], y1 = q.Y1[0], d1x = q.Dx[0], d1y = q.Dy[0];
            const double x2 = o.X1[0], y2 = o.Y1[0], d2x = o.Dx[0], d2y = o.Dy[0];
            const TLineCross c = LineCross(x1, y1, d1x, d1y, x2, y2, d2x, d2y);
            const double by = c.Den != 0 ? c.Den : 1;
            const double t = c.T / by, s = c.S / by;
            const T2DPoint x{x1 + d1x * t, y1 + d1y * t};
            const double l1 = q.L2[0], l2 = o.L2[0];
            const double ue = AlongLine(x.x, x.y, x1, y1, d1x, d1y) / (l1 > 0 ? l1 : 1);
            const double uf = AlongLine(x.x, x.y, x2, y2, d2x, d2y) / (l2 > 0 ? l2 : 1);
            const bool in = (c.Den != 0) & (t > 0) & (t < 1) & (s > 0) & (s < 1) & (l1 > 0) & (ue > 0) & (ue < 1) &
                            (l2 > 0) & (uf > 0) & (uf < 1);
            const uint8_t kind = q.Op != o.Op ? 1 : 3;
            Put(out, x, q.I, ue, kind);
            Put(out + 1, x, o.I, uf, kind);
            out += 2 * size_t(in);
        } else {
            AddCrossings(edges, q.I, o.I, out, general);
            AddFeet(edges, q.I, o.I, out, general);
        }
    }
    cuts.resize(size_t(out - cuts.data()));
    return general;
}

} // namespace BooleanDetail::Arrangement
