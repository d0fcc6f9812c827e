// Whether the boundaries of a boolean's operands lie in general position,
// decided on their edges before any of the arrangement is built.
#include "geometry/BooleanArrangement2d.h"
#include "geometry/BooleanArrangementParts2d.h"

#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace BooleanDetail {

namespace Arrangement {

namespace {

// Slack over the tolerance for the checks below that stand in for the
// arrangement's own: they measure against the whole edges where the
// arrangement measures against its pieces, which end at points moved by
// rounding, so they must find a contact a little farther off.
constexpr double GpNear = Tol * 1.01;
constexpr double GpProbe = 2 * Tol * 1.01;
// Edges whose boxes come closer than this are neighbours: every contact
// checked lies within it.
constexpr double GpReach = 3 * Tol;

// A crossing found by the arrangement's own test of a pair of edges, with
// its parameter along each.
struct TGpCrossing
{
    T2DPoint P;
    int E, F;
    double UE, UF;
    bool Operands;   // of the two operands (else of one operand's own edges)
};

// An edge's box grown by GpReach, and the cells of the grid it covers.
struct TGpBox
{
    double X1, Y1, X2, Y2;
};

struct TGeneralPositionStore
{
    std::vector<TGpBox> Boxes;
    std::vector<int> CellStart, CellItems, Stamp, NearStart, Near, CrossStart, CrossOf, EdgeCellStart, EdgeCells;
    std::vector<std::pair<int, int>> Pairs;
    std::vector<TGpCrossing> Crossings;
    std::vector<double> Us;

    void Recycle() noexcept
    {
        if (Boxes.capacity() > (size_t(1) << 16)) {
            *this = TGeneralPositionStore();
            return;
        }
        Pairs.clear();
        Crossings.clear();
    }
};

bool SamePoint(const T2DPoint &P, const T2DPoint &Q)
{
    return P.x == Q.x && P.y == Q.y;
}

// Whether Crossings can find lines E and F crossing, without its divisions:
// each quotient lies strictly between 0 and 1 only where its numerator (the
// very cross product Crossings divides) has the denominator's sign and is
// smaller than it. Two lines that meet end to end fail here.
bool LinesMayCross(const TEdge &E, const TEdge &F)
{
    const TLineCross c = LineCross(E.P1.x, E.P1.y, E.P2.x - E.P1.x, E.P2.y - E.P1.y, F.P1.x, F.P1.y,
                                   F.P2.x - F.P1.x, F.P2.y - F.P1.y);
    const auto inside = [&c](double N) { return N != 0 && (N > 0) == (c.Den > 0) && std::abs(N) < std::abs(c.Den); };
    return inside(c.T) && inside(c.S);
}

} // namespace

bool GeneralPositionOfEdges(const std::vector<TEdge> &edges)
{
    const TThreadScratch<TGeneralPositionStore> lease;
    TGeneralPositionStore &st = lease.Store;
    const int ne = int(edges.size());
    if (ne == 0)
        return false;
    {
        // The least squared length first, with no root and no branch per
        // edge: at or above Short2 every length's root is at least GpNear.
        constexpr double Short2 = GpNear * GpNear * (1 + 1e-9);
        double least = GeomInfinity;
        for (const TEdge &e : edges) {
            const double dx = e.P1.x - e.P2.x, dy = e.P1.y - e.P2.y;
            least = std::min(least, dx * dx + dy * dy);
        }
        if (!(least >= Short2))
            for (const TEdge &e : edges)
                if (Distance2D(e.P1, e.P2) < GpNear)
                    return false;   // its ends one vertex, or nearly
    }

    const auto nearEdge = [](const TEdge &G, const T2DPoint &P, double Reach) {
        return P.x >= G.Min.x - Reach && P.x <= G.Max.x + Reach && P.y >= G.Min.y - Reach &&
               P.y <= G.Max.y + Reach && DistanceTo(G, P) < Reach;
    };
    // Two points within the tolerance are merged into one vertex by the
    // arrangement: only points of one operand that are the very same (so
    // that no vertex moves), or the two of one crossing of an edge of each
    // with nothing else near (below), are let past.
    const auto near = [](const T2DPoint &P, const T2DPoint &Q) {
        const double dx = P.x - Q.x, dy = P.y - Q.y;
        return dx * dx + dy * dy < GpNear * GpNear;
    };

    // The ends of a pair of neighbours: none near the other's ends or inside
    // but at an end they share, of one operand.
    const auto endsClear = [&](const TEdge &E, const TEdge &F) {
        for (const auto &[p, q] : {std::pair{&E, &F}, std::pair{&F, &E}})
            for (const T2DPoint &v : {p->P1, p->P2}) {
                if (SamePoint(v, q->P1) || SamePoint(v, q->P2)) {
                    if (p->Op != q->Op)
                        return false;
                    continue;
                }
                if (near(v, q->P1) || near(v, q->P2) || nearEdge(*q, v, GpNear))
                    return false;
            }
        return true;
    };

    // What a pair of neighbours decides alone: the arrangement's own test
    // of the pair, if its sweep meets it, taken in its order (by the least
    // x, then by index) so that every rounding comes out as there (a touch,
    // or an end within the tolerance of the other edge's inside, is no
    // general position; crossings are kept); ends near each other; an end
    // near the other edge but at an end of it (a vertex the two share).
    const auto pairClear = [&](int I, int J) {
        const bool iFirst = edges[size_t(I)].Min.x < edges[size_t(J)].Min.x ||
                            (edges[size_t(I)].Min.x == edges[size_t(J)].Min.x && I < J);
        const int i = iFirst ? I : J, j = iFirst ? J : I;
        const TEdge &e = edges[size_t(i)], &f = edges[size_t(j)];
        if (!(f.Min.x > e.Max.x + Tol || f.Min.y > e.Max.y + Tol || f.Max.y < e.Min.y - Tol)) {
            bool touch = false;   // the same for all of a pair's crossings
            if (e.Arc || f.Arc || LinesMayCross(e, f))
                CrossingsInside(e, f, [&](const T2DPoint &P, double UE, double UF, bool Touch) {
                    touch = Touch;
                    if (!Touch)
                        st.Crossings.push_back(TGpCrossing{P, i, j, UE, UF, e.Op != f.Op});
                });
            if (touch)
                return false;
            for (const auto &[p, q] : {std::pair{&e, &f}, std::pair{&f, &e}})
                for (const T2DPoint &v : {p->P1, p->P2}) {
                    T2DPoint foot;
                    double u;
                    if (v.x < q->Min.x - Tol || v.x > q->Max.x + Tol || v.y < q->Min.y - Tol ||
                        v.y > q->Max.y + Tol)
                        continue;
                    // As AddFeet passes over a line's own end and an end
                    // farther off the line than the tolerance (a contour's
                    // neighbours share an end).
                    if (!q->Arc) {
                        if (SamePoint(v, q->P1) || SamePoint(v, q->P2))
                            continue;
                        const T2DPoint d = Sub2D(q->P2, q->P1);
                        const double c = Cross(d, Sub2D(v, q->P1));
                        if (c * c > Tol * Tol * (d.x * d.x + d.y * d.y) * (1 + 1e-6))
                            continue;
                    }
                    if (Foot(*q, v, foot, u) && Distance2D(foot, v) < Tol)
                        return false;
                }
        }
        return endsClear(e, f);
    };

    // Pairs of neighbours (boxes within GpReach) by a grid (a sweep along x
    // is quadratic in a column of edges with one x), each decided as found.
    {
        // A span beyond the largest double gives no grid; the arrangement
        // decides such operands.
        const TCellGrid grid =
            TCellGrid::OverBoxes(edges, GpReach, [](const TEdge &E) { return std::pair(E.Min, E.Max); });
        if (!grid.Finite())
            return false;
        // Each edge's box grown by GpReach.
        std::vector<TGpBox> &boxes = st.Boxes;
        boxes.resize(size_t(ne));
        for (int i = 0; i < ne; ++i) {
            const TEdge &e = edges[size_t(i)];
            boxes[size_t(i)] = {e.Min.x - GpReach, e.Min.y - GpReach, e.Max.x + GpReach, e.Max.y + GpReach};
        }
        // Boxes within GpReach of each other: grown by it, one reaches past
        // the other's box by it.
        const auto neighbours = [&](int I, int J) {
            const TGpBox &b = boxes[size_t(I)], &f = boxes[size_t(J)];
            return f.X1 <= b.X2 - GpReach && b.X1 <= f.X2 - GpReach && f.Y1 <= b.Y2 - GpReach &&
                   b.Y1 <= f.Y2 - GpReach;
        };
        // Before the grid is filled, the ends of the pairs of neighbours
        // where most operands not in general position show it: each edge and
        // the next (a contour's neighbours, a needle doubling back), a
        // contour's last edge and its first, and each edge of the first
        // operand and the edge at its place in the second's list (an outline
        // against itself moved by a hair). The grid below meets these pairs
        // again, so that this may only find the answer sooner.
        {
            const int na =
                int(std::count_if(edges.begin(), edges.end(), [](const TEdge &E) { return E.Op == 0; }));
            // Where endsClear fails, an end of one lies in the other's grown
            // box or at an end of it of the other operand: without a branch
            // per end, most pairs are passed over on that.
            const auto mayMeet = [&](int I, int J) {
                const TEdge &e = edges[size_t(I)], &f = edges[size_t(J)];
                bool may = false;
                for (const auto &[p, q, b] :
                     {std::tuple{&e, &f, &boxes[size_t(J)]}, std::tuple{&f, &e, &boxes[size_t(I)]}})
                    for (const T2DPoint &v : {p->P1, p->P2}) {
                        const bool same = (int(SamePoint(v, q->P1)) | int(SamePoint(v, q->P2))) != 0;
                        const bool in = (v.x >= b->X1) & (v.x <= b->X2) & (v.y >= b->Y1) & (v.y <= b->Y2);
                        may |= same ? p->Op != q->Op : in;
                    }
                return may;
            };
            const auto early = [&](int I, int J) {
                return J < ne && neighbours(I, J) && mayMeet(I, J) &&
                       !endsClear(edges[size_t(I)], edges[size_t(J)]);
            };
            for (int i = 0, first = 0; i < ne; ++i) {
                if (i < na && early(i, i + na))
                    return false;
                const TEdge &e = edges[size_t(i)];
                if (i + 1 < ne && e.Op == edges[size_t(i + 1)].Op && SamePoint(e.P2, edges[size_t(i + 1)].P1)) {
                    // Along a contour only a turn back of more than a right
                    // angle brings an end near the other edge.
                    const TEdge &f = edges[size_t(i + 1)];
                    if (!e.Arc && !f.Arc &&
                        (e.P2.x - e.P1.x) * (f.P2.x - f.P1.x) + (e.P2.y - e.P1.y) * (f.P2.y - f.P1.y) >= 0)
                        continue;
                    if (early(i, i + 1))
                        return false;
                    continue;
                }
                if (early(i, i + 1) || (i > first + 1 && early(first, i)))
                    return false;
                first = i + 1;
            }
        }
        // The cells of each edge's box, worked out once (EdgeCells from
        // EdgeCellStart[i]), and the edges of each cell.
        std::vector<int> &start = st.CellStart, &items = st.CellItems;
        std::vector<int> &edgeStart = st.EdgeCellStart, &edgeCells = st.EdgeCells;
        start.assign(grid.Cells() + 1, 0);
        edgeStart.resize(size_t(ne) + 1);
        edgeCells.clear();
        for (int i = 0; i < ne; ++i) {
            const TGpBox &b = boxes[size_t(i)];
            edgeStart[size_t(i)] = int(edgeCells.size());
            grid.Visit(b.X1, b.Y1, b.X2, b.Y2, [&](size_t c) {
                ++start[c + 1];
                edgeCells.push_back(int(c));
            });
        }
        edgeStart[size_t(ne)] = int(edgeCells.size());
        const auto cells = [&](int I, auto &&Visit) {
            for (int k = edgeStart[size_t(I)]; k < edgeStart[size_t(I) + 1]; ++k)
                Visit(size_t(edgeCells[size_t(k)]));
        };
        for (size_t c = 1; c < start.size(); ++c)
            start[c] += start[c - 1];
        items.resize(size_t(start.back()));
        {
            std::vector<int> &fill = st.Stamp;
            fill.assign(start.begin(), start.end() - 1);
            for (int i = 0; i < ne; ++i)
                cells(i, [&](size_t c) { items[size_t(fill[c]++)] = i; });
        }
        // Each pair once, from its lower index: a cell's items ascend.
        std::vector<int> &stamp = st.Stamp;
        stamp.assign(size_t(ne), -1);
        bool clear = true;
        for (int i = 0; i < ne && clear; ++i) {
            cells(i, [&](size_t c) {
                for (int k = start[c + 1] - 1; k >= start[c] && clear; --k) {
                    const int j = items[size_t(k)];
                    if (j <= i)
                        break;
                    if (stamp[size_t(j)] == i)
                        continue;
                    stamp[size_t(j)] = i;
                    if (neighbours(i, j)) {
                        clear = pairClear(i, j);
                        st.Pairs.emplace_back(i, j);
                    }
                }
            });
        }
        if (!clear)
            return false;
    }

    // Each edge's neighbours and crossings.
    const auto index = [&](std::vector<int> &Start, std::vector<int> &Of, size_t N, auto &&Ends) {
        Start.assign(size_t(ne) + 1, 0);
        for (size_t k = 0; k < N; ++k) {
            const auto [i, j] = Ends(k);
            ++Start[size_t(i) + 1];
            ++Start[size_t(j) + 1];
        }
        for (int i = 0; i < ne; ++i)
            Start[size_t(i) + 1] += Start[size_t(i)];
        Of.resize(size_t(Start.back()));
        std::vector<int> &fill = st.Stamp;
        fill.assign(Start.begin(), Start.end() - 1);
        for (size_t k = 0; k < N; ++k) {
            const auto [i, j] = Ends(k);
            Of[size_t(fill[size_t(i)]++)] = int(k);
            Of[size_t(fill[size_t(j)]++)] = int(k);
        }
    };
    index(st.NearStart, st.Near, st.Pairs.size(), [&](size_t k) { return st.Pairs[k]; });
    index(st.CrossStart, st.CrossOf, st.Crossings.size(),
          [&](size_t k) { return std::pair{st.Crossings[k].E, st.Crossings[k].F}; });
    const auto neighbour = [&](int I, int K) {
        const auto &[i, j] = st.Pairs[size_t(st.Near[size_t(K)])];
        return i == I ? j : i;
    };

    // What needs the crossings: nothing near a crossing but its twin (a
    // point of a crossing of one operand's edges may coincide with that
    // operand's), no third edge near it, and no edge of the other operand
    // near the middle of a piece of the cut by that operand, where the side
    // tests probe (the points as the arrangement takes them).
    std::vector<double> &us = st.Us;
    for (int i = 0; i < ne; ++i) {
        const TEdge &e = edges[size_t(i)];
        const int n1 = st.NearStart[size_t(i)], n2 = st.NearStart[size_t(i) + 1];
        for (int k = st.CrossStart[size_t(i)]; k < st.CrossStart[size_t(i) + 1]; ++k) {
            const int ci = st.CrossOf[size_t(k)];
            const TGpCrossing &c = st.Crossings[size_t(ci)];
            if (c.E != i)
                continue;   // once, from its first edge
            const auto clearOf = [&](int G) {
                const TEdge &g = edges[size_t(G)];
                for (const T2DPoint &v : {g.P1, g.P2})
                    if (near(c.P, v) && (c.Operands || g.Op != e.Op || !SamePoint(c.P, v)))
                        return false;
                for (int m = st.CrossStart[size_t(G)]; m < st.CrossStart[size_t(G) + 1]; ++m) {
                    const int di = st.CrossOf[size_t(m)];
                    const TGpCrossing &d = st.Crossings[size_t(di)];
                    if (di != ci && near(c.P, d.P) && (c.Operands || d.Operands || !SamePoint(c.P, d.P)))
                        return false;
                }
                return G == c.E || G == c.F || !nearEdge(g, c.P, GpNear);
            };
            if (!clearOf(i))
                return false;
            for (int m = n1; m < n2; ++m)
                if (!clearOf(neighbour(i, m)))
                    return false;
        }
        bool other = false;
        for (int m = n1; m < n2 && !other; ++m)
            other = edges[size_t(neighbour(i, m))].Op != e.Op;
        if (!other)
            continue;
        us.clear();
        for (int k = st.CrossStart[size_t(i)]; k < st.CrossStart[size_t(i) + 1]; ++k) {
            const TGpCrossing &c = st.Crossings[size_t(st.CrossOf[size_t(k)])];
            if (c.Operands)
                us.push_back(c.E == i ? c.UE : c.UF);
        }
        std::sort(us.begin(), us.end());
        us.push_back(1);
        double u0 = 0;
        for (const double u : us) {
            const double um = (u0 + u) / 2;
            const T2DPoint m = e.Arc ? OnCircle(e.C, e.R, AngleOf(e.C, e.P1) + e.Sweep * um)
                                     : T2DPoint{e.P1.x + (e.P2.x - e.P1.x) * um, e.P1.y + (e.P2.y - e.P1.y) * um};
            for (int k = n1; k < n2; ++k) {
                const TEdge &g = edges[size_t(neighbour(i, k))];
                if (g.Op != e.Op && nearEdge(g, m, GpProbe))
                    return false;
            }
            u0 = u;
        }
    }
    return true;
}

} // namespace Arrangement

using namespace Arrangement;

bool BoundariesInGeneralPosition(const T2DElemList &A, const T2DElemList &B)
{
    const TThreadScratch<TArrangementStore> lease;
    size_t countA = 0;
    return EdgesOf(A, B, lease.Store, countA) && GeneralPositionOfEdges(lease.Store.Edges);
}

} // namespace BooleanDetail
