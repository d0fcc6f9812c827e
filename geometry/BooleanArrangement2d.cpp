#include "geometry/BooleanArrangement2d.h"
#include "geometry/BooleanArrangementParts2d.h"

#include "geometry/GeomConsts.h"
#include "geometry/Geometry2D.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/SpatialIndex2d.h"
#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <tuple>
#include <vector>

namespace BooleanDetail {

namespace Arrangement {

TEdge SubArc(const TEdge &E, const T2DPoint &P, const T2DPoint &Q, double Sweep)
{
    TEdge s = E;
    s.P1 = P;
    s.P2 = Q;
    const double chord = Distance2D(P, Q);
    const double half = std::abs(Sweep) / 2;
    if (E.R * (1 - std::cos(std::min(half, HalfPi))) < 1e-9 || !(chord > 0)) {
        s.Arc = false;
        s.Sweep = 0;
        s.R = 0;
        SetBox(s);
        return s;
    }
    // The centre nearest the round's own on the chord's bisector: it moves
    // about as far as the ends did (a centre taken from the chord and the
    // radius would swing far on nearly half a turn).
    const T2DPoint m = Middle2D(P, Q), n{-(Q.y - P.y) / chord, (Q.x - P.x) / chord};
    const double along = (E.C.x - m.x) * n.x + (E.C.y - m.y) * n.y;
    s.C = T2DPoint{m.x + n.x * along, m.y + n.y * along};
    s.R = Distance2D(s.C, P);
    // The sweep round the new centre, the nearest to the old one.
    double d = Sweep > 0 ? AngleOf(s.C, Q) - AngleOf(s.C, P) : AngleOf(s.C, P) - AngleOf(s.C, Q);
    d -= TwoPi * std::round((d - std::abs(Sweep)) / TwoPi);
    s.Sweep = Sweep > 0 ? d : -d;
    SetBox(s);
    return s;
}

namespace {

// The boolean on the arrangement of the edges in St.Edges (A's, then B's);
// General only where MayBeGeneral.
TArrangementOutcome ArrangementOfEdges(TArrangementStore &st, uint8_t Mode, T2DElemList &ResultA,
                                       T2DElemList &ResultB, bool MayBeGeneral)
{
    std::vector<TEdge> &edges = st.Edges;
    const int ne = int(edges.size());
    // Whether the boundaries lie in general position: no end or touch
    // within the tolerance of another edge's inside, every vertex that both
    // operands share one crossing of an edge of each, and no edge of either
    // within twice the tolerance of the middle of a piece that the other's
    // cut makes. There the cut and the side tests, which read each operand's
    // pieces against the other alone, read the right side, the caller's way,
    // which keeps the pieces of each element as they were. Vertices of one
    // operand alone (an outline touching itself at a vertex, ends closer
    // than the tolerance) do not matter to them; an outline running along
    // or back over itself does.
    bool general = true;

    // The points: each edge's ends (first, so that they name the vertices),
    // then the cuts.
    std::vector<TCut> &cuts = st.Cuts;
    general = PairCuts(edges, st) && MayBeGeneral;

    // Points closer than the tolerance become one vertex, named by the
    // earliest point (an end of A's before B's): each point against the
    // earlier ones in the cells of a grid that its disc of the tolerance
    // meets (mostly its own); a point at the very place of an earlier one
    // joins what that one joins and is not looked at again (an outline's
    // consecutive ends, both points of a crossing). The vertices are the
    // parts of the graph of points closer than the tolerance, whatever the
    // order of the joins.
    const int np = int(cuts.size());
    std::vector<int> &parent = st.Parent;
    parent.resize(size_t(np));
    {
        TCellTable &cells = st.Cells;
        cells.Reset(np);
        std::vector<int> &nextInCell = st.NextInCell;
        nextInCell.resize(size_t(np));
        std::vector<uint8_t> &oneVertex = st.CellOfOneVertex;
        oneVertex.resize(size_t(np));
        // Point I joins what point J joins; Ri: the root of I's, kept up to
        // date (I is the latest point, nothing else moves it).
        const auto join = [&](int &Ri, int J) {
            const int rj = Root(parent, J);
            if (rj < Ri) {   // the smaller index names the vertex
                parent[size_t(Ri)] = rj;
                Ri = rj;
            } else if (rj > Ri)
                parent[size_t(rj)] = Ri;
        };
        for (int i = 0; i < np; ++i) {
            const T2DPoint &a = cuts[size_t(i)].P;
            parent[size_t(i)] = i;   // no join reads a later point
            if (i > 0 && cuts[size_t(i) - 1].P.x == a.x && cuts[size_t(i) - 1].P.y == a.y) {
                parent[size_t(i)] = Root(parent, i - 1);   // most often so: without a look at the cells
                continue;
            }
            const double qx = TCellTable::Scaled(a.x), qy = TCellTable::Scaled(a.y);
            const int64_t cx = Elements2dDetail::FloorInt(qx), cy = Elements2dDetail::FloorInt(qy);
            int &own = cells.Head(cx, cy, i);
            int root = i;
            // The own cell: a point at the very place ends the look (what
            // lies near it lies near that point and has joined it). Where
            // the cell's points are all of one vertex already (nearly always:
            // a vertex's points gather in a cell), so does the first near
            // one: a join with any other would change nothing.
            bool same = false;
            const bool one = own >= 0 && oneVertex[size_t(own)];
            bool joined = false;
            for (int j = own; j >= 0; j = nextInCell[size_t(j)]) {
                const T2DPoint &b = cuts[size_t(j)].P;
                if (b.x == a.x && b.y == a.y) {
                    parent[size_t(i)] = Root(parent, j);
                    same = true;
                    break;
                }
                if (Near(a, b)) {
                    join(root, j);
                    if (one) {
                        joined = true;
                        break;
                    }
                }
            }
            if (same)
                continue;
            // The other cells within the tolerance (and a margin for
            // rounding).
            const double fx = qx - double(cx), fy = qy - double(cy);   // within the cell, exact
            const int64_t x1 = cx - (fx < TCellTable::Reach), x2 = cx + (fx > 1 - TCellTable::Reach);
            const int64_t y1 = cy - (fy < TCellTable::Reach), y2 = cy + (fy > 1 - TCellTable::Reach);
            if (x1 != x2 || y1 != y2)
                for (int64_t y = y1; y <= y2; ++y)
                    for (int64_t x = x1; x <= x2; ++x) {
                        if (x == cx && y == cy)
                            continue;
                        for (int j = cells.Find(x, y); j >= 0; j = nextInCell[size_t(j)])
                            if (Near(a, cuts[size_t(j)].P))
                                join(root, j);
                    }
            oneVertex[size_t(i)] = own < 0 || joined;   // the cell's list from this point on
            nextInCell[size_t(i)] = own;
            own = i;
        }
        for (int i = 0; i < np; ++i)
            parent[size_t(i)] = parent[size_t(parent[size_t(i)])];   // roots come first: each its root now
    }
    const auto vertex = [&](int I) { return parent[size_t(I)]; };
    // The operands whose points each vertex holds (bit 0 A, bit 1 B).
    std::vector<int> &operands = st.FirstOf;
    if (general) {
        // A vertex of both operands is one crossing of an edge of each,
        // its two points the very same.
        std::vector<int> &n = st.Ends;
        n.assign(size_t(np), 0);
        operands.assign(size_t(np), 0);
        for (int i = 0; i < np; ++i) {
            const int v = vertex(i);
            ++n[size_t(v)];
            operands[size_t(v)] |= 1 << edges[size_t(cuts[size_t(i)].Edge)].Op;
        }
        for (int i = 0; i < np && general; ++i) {
            const int v = vertex(i);
            general = operands[size_t(v)] != 3 ||
                      (n[size_t(v)] == 2 && cuts[size_t(i)].Kind == 1 && cuts[size_t(i)].P.x == cuts[size_t(v)].P.x &&
                       cuts[size_t(i)].P.y == cuts[size_t(v)].P.y);
        }
    }

    // The piece of E from vertex V1 to V2, Part of E's length (for an arc's
    // sweep).
    const auto piece = [&](const TEdge &E, int V1, int V2, double Part) {
        const T2DPoint &a = cuts[size_t(V1)].P, &b = cuts[size_t(V2)].P;
        if (E.Arc) {
            TPiece p;
            p.V1 = V1;
            p.V2 = V2;
            p.G = SubArc(E, a, b, E.Sweep * Part);
            return p;
        }
        // A line's piece made at once, its box as SetBox gives it (cheaper
        // than a copy of E changed afterwards).
        return TPiece{TEdge{a, b, E.C, E.R, E.Sweep, false, E.Op, E.Circle, E.Run,
                            T2DPoint{std::min(a.x, b.x), std::min(a.y, b.y)},
                            T2DPoint{std::max(a.x, b.x), std::max(a.y, b.y)}, E.Src, E.C0, E.R0},
                      V1, V2};
    };

    // The pieces: each edge cut at its points in order, pieces between one
    // vertex and itself dropped (shorter than the tolerance).
    std::vector<TPiece> &pieces = st.Pieces;
    pieces.reserve(size_t(np));
    {
        // Each edge's cuts (the points after the ends, all strictly inside
        // it) listed in the order they were found, each with its parameter.
        const int firstCut = 2 * ne;
        std::vector<int> &head = st.CutHead;
        std::vector<TCutLink> &links = st.CutLinks;
        head.assign(size_t(ne), -1);
        links.resize(size_t(np - firstCut));
        for (int i = np - 1; i >= firstCut; --i) {
            const TCut &c = cuts[size_t(i)];
            links[size_t(i - firstCut)] = TCutLink{c.U, head[size_t(c.Edge)]};
            head[size_t(c.Edge)] = i - firstCut;
        }
        std::vector<std::pair<double, int>> &along = st.AlongEdge;   // parameter, point
        for (int ei = 0; ei < ne; ++ei) {
            if (head[size_t(ei)] < 0 && !general) {
                // Uncut (some half of the edges): the whole edge, unless its
                // ends are one vertex.
                const int v1 = vertex(2 * ei), v2 = vertex(2 * ei + 1);
                if (v1 != v2) {
                    pieces.push_back(piece(edges[size_t(ei)], v1, v2, 1.0));
                    pieces.back().Whole = ei;
                }
                continue;
            }
            // The edge's points in order along it, its ends first and last.
            // Points with the same parameter keep their order as a sort of
            // all of them leaves it: on up to 16 that sort is an insertion
            // (the ends, at 0 and 1, stay where they are), beyond it is
            // asked with the very same sequence.
            along.resize(16);
            along[0] = {0.0, 2 * ei};
            size_t n = 1;
            int k = head[size_t(ei)];
            for (; k >= 0 && n < 15; k = links[size_t(k)].Next) {
                const double u = links[size_t(k)].U;
                size_t m = n++;
                for (; m > 1 && u < along[m - 1].first; --m)
                    along[m] = along[m - 1];
                along[m] = {u, firstCut + k};
            }
            if (k < 0)
                along[n++] = {1.0, 2 * ei + 1};
            else {
                along.resize(1);
                along.emplace_back(1.0, 2 * ei + 1);
                for (k = head[size_t(ei)]; k >= 0; k = links[size_t(k)].Next)
                    along.emplace_back(links[size_t(k)].U, firstCut + k);
                std::sort(along.begin(), along.end(), [](const auto &P, const auto &Q) { return P.first < Q.first; });
                n = along.size();
            }
            const TEdge &e = edges[size_t(ei)];
            if (general) {
                // The middles of the pieces that the cut by the other
                // operand makes, where the side tests probe.
                double u0 = 0;
                for (size_t m = 1; m < n; ++m) {
                    const TCut &c = cuts[size_t(along[m].second)];
                    if (c.Kind != 0 && c.Kind != 1)
                        continue;   // the old cut is by the other operand alone
                    const double um = (u0 + c.U) / 2;
                    st.Probes.push_back({e.Arc ? OnCircle(e.C, e.R, AngleOf(e.C, e.P1) + e.Sweep * um)
                                               : T2DPoint{e.P1.x + (e.P2.x - e.P1.x) * um, e.P1.y + (e.P2.y - e.P1.y) * um},
                                         e.Op});
                    u0 = c.U;
                }
            }
            const size_t firstPiece = pieces.size();
            int prev = vertex(2 * ei);
            double prevU = 0;
            for (size_t m = 1; m < n; ++m) {
                const int v = vertex(along[m].second);
                if (v == prev)
                    continue;
                const double u = along[m].first;
                pieces.push_back(piece(e, prev, v, u - prevU));
                prev = v;
                prevU = u;
            }
            if (pieces.size() == firstPiece + 1 && prevU == 1 && pieces.back().V1 == vertex(2 * ei))
                pieces.back().Whole = ei;
        }
    }

    // A vertex that a cut elsewhere made may lie within the tolerance of a
    // piece without having cut it (the point that it stands for was no end
    // of an edge, or lay a little farther off): such pieces are cut at the
    // vertex too, into pieces between the vertices (twice over, for those
    // that the first round brought near another).
    {
        // The vertices that end pieces by the cells of a grid over the
        // pieces, each piece against those of the cells its box grown by the
        // tolerance meets (a sweep along x was quadratic in a column of
        // edges with the same x). The order of a cell's vertices does not
        // matter: a piece's finds are sorted.
        const TCellGrid grid = TCellGrid::Over(pieces, Tol);
        std::vector<int> &start = st.EdgeStart;
        // The vertices' coordinates and names (as doubles, exact) side by
        // side, for the scan below to test two at a time; one more at the
        // end, off every box, so that it may read a pair where one is left.
        std::vector<double> &vx = st.NearX, &vy = st.NearY, &vid = st.NearId;
        {
            std::vector<uint8_t> &ends = st.EndsPiece;
            ends.assign(size_t(np), 0);
            for (const TPiece &p : pieces) {
                ends[size_t(p.V1)] = 1;
                ends[size_t(p.V2)] = 1;
            }
            std::vector<int> &ids = st.NearIds, &cellOf = st.NearCell;
            ids.resize(size_t(np));
            size_t n = 0;
            for (int v = 0; v < np; ++v) {
                ids[n] = v;
                n += ends[size_t(v)];
            }
            start.assign(grid.Cells() + 1, 0);
            cellOf.resize(n);
            for (size_t k = 0; k < n; ++k) {
                const size_t c = grid.CellOf(cuts[size_t(ids[k])].P);
                cellOf[k] = int(c);
                ++start[c + 1];
            }
            for (size_t c = 1; c < start.size(); ++c)
                start[c] += start[c - 1];
            vx.resize(n + 1);
            vy.resize(n + 1);
            vid.resize(n + 1);
            std::vector<int> &fill = st.Fill;
            fill.assign(start.begin(), start.end() - 1);
            for (size_t k = 0; k < n; ++k) {
                const T2DPoint &q = cuts[size_t(ids[k])].P;
                const size_t at = size_t(fill[size_t(cellOf[k])]++);
                vx[at] = q.x;
                vy[at] = q.y;
                vid[at] = ids[k];
            }
            vx[n] = GeomInfinity;
            vy[n] = GeomInfinity;
            vid[n] = -1;
        }
        auto &on = st.On;
        // The grid's rows by the cells of the first column, its columns by
        // those of the first row.
        const size_t cols = grid.CellOf({GeomInfinity, -GeomInfinity}) + 1;
        size_t from = 0;
        for (int round = 0; round < 2; ++round) {
            const size_t to = pieces.size();
            for (size_t i = from; i < to; ++i) {
                on.clear();
                const TEdge &g = pieces[size_t(i)].G;   // nothing is added to the pieces while it is read
                const int v1 = pieces[size_t(i)].V1, v2 = pieces[size_t(i)].V2;
                const double x1 = g.Min.x - Tol, y1 = g.Min.y - Tol, x2 = g.Max.x + Tol, y2 = g.Max.y + Tol;
                // Vertex K within the tolerance of the piece's inside: its
                // parameter and name to On.
                const auto test = [&](int K) {
                    // A line's vertices farther than the tolerance from its
                    // line are passed over at the cost of a cross product.
                    const T2DPoint v{vx[size_t(K)], vy[size_t(K)]}, d = Sub2D(g.P2, g.P1);
                    const double reach = g.Arc ? GeomInfinity : Tol * std::sqrt(d.x * d.x + d.y * d.y) * (1 + 1e-9);
                    if (std::abs(Cross(d, Sub2D(v, g.P1))) > reach)
                        return;
                    T2DPoint foot;
                    double u;
                    if (Foot(g, v, foot, u) && Distance2D(foot, v) < Tol)
                        on.emplace_back(u, int(vid[size_t(K)]));
                };
                const TLanes lx = Lanes(x1), hx = Lanes(x2), ly = Lanes(y1), hy = Lanes(y2), e1 = Lanes(v1),
                             e2 = Lanes(v2);
                // The vertices of a run of neighbouring cells lie together:
                // one scan each, two vertices a step, each tested all at
                // once with one branch that is seldom taken (the sides of
                // the box fail at random).
                const auto scan = [&](size_t C1, size_t C2) {
                    const int last = start[C2 + 1];
                    for (int k = start[C1]; k < last; k += 2) {
                        TLanes x, y, id;
                        std::memcpy(&x, &vx[size_t(k)], sizeof x);
                        std::memcpy(&y, &vy[size_t(k)], sizeof y);
                        std::memcpy(&id, &vid[size_t(k)], sizeof id);
                        const TMask off = (x < lx) | (x > hx) | (y < ly) | (y > hy) | (id == e1) | (id == e2);
                        const int in = int(off[0] + 1) | int(off[1] + 1) << 1;
                        if (in == 0) [[likely]]
                            continue;
                        if (in & 1)
                            test(k);
                        if ((in & 2) && k + 1 < last)
                            test(k + 1);
                    }
                };
                // Row by row: the cells of one row that the box meets are
                // consecutive, and so are their vertices.
                size_t w1, w2, r1, r2;
                grid.Cells(x1, x2, y1, y2, w1, w2, r1, r2);
                for (size_t r = r1 * cols; r <= r2 * cols; r += cols)
                    scan(r + w1, r + w2);
                if (on.empty())
                    continue;
                general = false;
                std::sort(on.begin(), on.end());
                on.emplace_back(1.0, pieces[i].V2);
                const TPiece whole = pieces[i];
                pieces[i].Whole = -1;
                int prev = whole.V1;
                double prevU = 0;
                bool firstPart = true;
                for (const auto &[u, v] : on) {
                    if (v == prev)
                        continue;
                    const TPiece p = piece(whole.G, prev, v, u - prevU);
                    if (firstPart)
                        pieces[i] = p;
                    else
                        pieces.push_back(p);
                    firstPart = false;
                    prev = v;
                    prevU = u;
                }
            }
            if (pieces.size() == to)
                break;
            from = to;
        }
    }

    // Each operand's pieces close into contours: every vertex an even number
    // of ends of them.
    {
        // Counted as they turn odd and even again, with no pass over all.
        std::vector<uint8_t> &ends = st.EndsPiece;
        ends.assign(size_t(np) * 2, 0);
        int odd = 0;
        for (const TPiece &p : pieces)
            for (const size_t e : {size_t(p.V1) * 2 + p.G.Op, size_t(p.V2) * 2 + p.G.Op}) {
                ends[e] ^= 1;
                odd += 2 * ends[e] - 1;
            }
        if (odd != 0)
            return TArrangementOutcome::NotClosed;
    }

    if (general) {
        // No piece of the other operand within twice the tolerance of the
        // points where the side tests probe: the pieces by the cells of a
        // grid over their boxes grown by that much, each probe against its
        // own cell's (against every piece, two panels of 10,000 elements
        // took a third of a second).
        const double reach = 2 * Tol;
        const TCellGrid grid = TCellGrid::Over(pieces, reach);
        std::vector<int> &start = st.EdgeStart, &items = st.ByEdge;
        start.assign(grid.Cells() + 1, 0);
        const auto cells = [&](const TEdge &g, auto &&Visit) {
            grid.Visit(g.Min.x - reach, g.Min.y - reach, g.Max.x + reach, g.Max.y + reach, Visit);
        };
        for (const TPiece &p : pieces)
            cells(p.G, [&](size_t c) { ++start[c + 1]; });
        for (size_t c = 1; c < start.size(); ++c)
            start[c] += start[c - 1];
        items.resize(size_t(start.back()));
        {
            std::vector<int> &fill = st.Ends;
            fill.assign(start.begin(), start.end() - 1);
            for (int j = 0; j < int(pieces.size()); ++j)
                cells(pieces[size_t(j)].G, [&](size_t c) { items[size_t(fill[c]++)] = j; });
        }
        for (size_t i = 0; i < st.Probes.size() && general && !pieces.empty(); ++i) {
            const T2DPoint &m = st.Probes[i].first;
            const size_t c = grid.CellOf(m);
            for (int k = start[c]; k < start[c + 1]; ++k) {
                const TEdge &g = pieces[size_t(items[size_t(k)])].G;
                if (g.Op == st.Probes[i].second || m.x < g.Min.x - reach || m.x > g.Max.x + reach ||
                    m.y < g.Min.y - reach || m.y > g.Max.y + reach)
                    continue;
                if (DistanceTo(g, m) < reach) {
                    general = false;
                    break;
                }
            }
        }
        if (general)
            return TArrangementOutcome::General;
    }

    std::vector<T2DPoint> &middles = st.Middles;
    const int npc = int(pieces.size());
    middles.resize(size_t(npc));

    // The edges of the arrangement: pieces between the same two vertices
    // whose middles lie within the tolerance of each other.
    // By their lower vertex (a bucket each), then by the higher one, in the
    // order the pieces were made where both are the same. The buckets are
    // taken in order from a bit per vertex, so that only those that hold
    // pieces are looked at.
    std::vector<TSpan> &span = st.Spans;
    std::vector<uint64_t> &lows = st.Lows;
    std::vector<int> &lowCount = st.Count, &lowStart = st.Fill;
    span.resize(size_t(npc));
    lows.assign(size_t(np) / 64 + 1, 0);
    lowCount.resize(size_t(np));
    lowStart.resize(size_t(np));
    for (int i = 0; i < npc; ++i) {
        const TPiece &p = pieces[size_t(i)];
        middles[size_t(i)] = MiddleOf(p.G);
        const int lo = std::min(p.V1, p.V2);
        span[size_t(i)] = TSpan{lo, std::max(p.V1, p.V2), p.G.Op};
        lowCount[size_t(lo)] = 0;
        lows[size_t(lo) / 64] |= uint64_t(1) << (lo % 64);
    }
    for (const TSpan &sp : span)
        ++lowCount[size_t(sp.Low)];
    const auto eachLow = [&](auto &&Do) {
        for (size_t w = 0; w < lows.size(); ++w)
            for (uint64_t bits = lows[w]; bits != 0; bits &= bits - 1)
                Do(int(w * 64) + std::countr_zero(bits));
    };
    {
        int at = 0;
        eachLow([&](int Lo) {
            lowStart[size_t(Lo)] = at;
            at += lowCount[size_t(Lo)];
        });
    }
    std::vector<int> &byEnds = st.ByEnds;
    byEnds.resize(size_t(npc));
    for (int i = 0; i < npc; ++i)
        byEnds[size_t(lowStart[size_t(span[size_t(i)].Low)]++)] = i;   // each start moves to its bucket's end
    const auto high = [&](int i) { return span[size_t(i)].High; };
    std::vector<int> &groupFirst = st.GroupFirst;   // each group's first piece
    // Per group and operand (2 g + op): how many of its pieces are the
    // operand's, and the first of them (the least index: a group's pieces
    // come in the order they were made).
    std::vector<int> &count = st.GroupCount, &firstOf = st.FirstOf;
    groupFirst.resize(size_t(npc));   // room for as many groups as pieces
    count.assign(size_t(npc) * 2, 0);
    firstOf.assign(size_t(npc) * 2, -1);
    int groups = 0;
    const auto join = [&](int I, int G) {
        pieces[size_t(I)].Group = G;
        const size_t slot = size_t(G) * 2 + span[size_t(I)].Op;
        ++count[slot];
        if (firstOf[slot] < 0)
            firstOf[slot] = I;
    };
    const auto open = [&](int I) {
        groupFirst[size_t(groups)] = I;
        join(I, groups++);
    };
    const auto together = [&](int I, int J) { return Distance2D(middles[size_t(I)], middles[size_t(J)]) < Tol; };
    eachLow([&](int Lo) {
        const auto last = byEnds.begin() + lowStart[size_t(Lo)], first = last - lowCount[size_t(Lo)];
        if (last - first == 1) {   // most often so
            open(*first);
            return;
        }
        if (last - first == 2) {   // the next most often: as below, shorter
            const bool swap = high(first[0]) > high(first[1]);
            const int a = first[swap], b = first[!swap];
            open(a);
            if (high(a) == high(b) && together(b, a))
                join(b, groups - 1);
            else
                open(b);
            return;
        }
        for (auto k = first + 1; k < last; ++k)   // a few: by insertion, keeping the order
            for (auto m = k; m != first && high(m[-1]) > high(*m); --m)
                std::iter_swap(m - 1, m);
        for (auto k = first; k != last;) {
            auto end = k;
            while (end != last && high(*end) == high(*k))
                ++end;
            const int firstGroup = groups;
            for (auto m = k; m != end; ++m) {
                int group = -1;
                for (int g = firstGroup; g < groups && group < 0; ++g)
                    if (together(*m, groupFirst[size_t(g)]))
                        group = g;
                if (group < 0)
                    open(*m);
                else
                    join(*m, group);
            }
            k = end;
        }
    });
    groupFirst.resize(size_t(groups));
    const int ng = int(groupFirst.size());

    // Rays across the pieces, for both operands at once. Where just two
    // edges of the arrangement meet at a vertex, the left of one runs on into
    // a side of the other with nothing between, so one ray serves a run of
    // such edges: each operand's parity on the left carries over, flipped by
    // the next edge's own pieces where it runs the other way.
    const auto flipsOf = [&](int g) { return (count[size_t(g) * 2] & 1) | (count[size_t(g) * 2 + 1] & 1) << 1; };
    std::vector<int> &atVertex = st.AtVertex;   // the first two ends of edges at each vertex: edge * 2 + end
    std::vector<uint8_t> &degree = st.Degree;
    atVertex.resize(size_t(np) * 2);
    degree.assign(size_t(np), 0);
    std::vector<std::pair<int, int>> &groupEnds = st.GroupEnds;   // the ends of each edge's first piece
    groupEnds.resize(size_t(ng));
    for (int g = 0; g < ng; ++g) {
        const TPiece &rep = pieces[size_t(groupFirst[size_t(g)])];
        groupEnds[size_t(g)] = {rep.V1, rep.V2};
        for (int end = 0; end < 2; ++end) {
            const int v = end ? rep.V2 : rep.V1;
            uint8_t &d = degree[size_t(v)];
            if (d < 2)
                atVertex[size_t(v) * 2 + d] = g * 2 + end;
            d = uint8_t(std::min(d + 1, 3));
        }
    }
    // Each edge's run, and its parity on the left against the run's first
    // edge's (bit 0 A's, bit 1 B's).
    std::vector<int> &runOf = st.RunOf;
    std::vector<uint8_t> &leftOf = st.LeftOf;
    runOf.assign(size_t(ng), -1);
    leftOf.resize(size_t(ng));
    int runs = 0;
    const auto carry = [&](int G, bool Forward) {
        for (;;) {
            const int v = Forward ? groupEnds[size_t(G)].second : groupEnds[size_t(G)].first;
            if (degree[size_t(v)] != 2)
                return;
            const int a = atVertex[size_t(v) * 2], b = atVertex[size_t(v) * 2 + 1];
            const int next = a >> 1 == G ? b : a, h = next >> 1;
            if (runOf[size_t(h)] >= 0)
                return;   // round a closed run
            // The parity on the left of the way walked.
            const int walked = Forward ? leftOf[size_t(G)] : leftOf[size_t(G)] ^ flipsOf(G);
            Forward = (next & 1) == 0;   // h leaves v by its first end
            leftOf[size_t(h)] = uint8_t(Forward ? walked : walked ^ flipsOf(h));
            runOf[size_t(h)] = runOf[size_t(G)];
            G = h;
        }
    };
    for (int g = 0; g < ng; ++g)
        if (runOf[size_t(g)] < 0) {
            runOf[size_t(g)] = runs++;
            leftOf[size_t(g)] = 0;
            carry(g, true);
            carry(g, false);
        }
    // The ray of each run that needs one: from the middle of its first edge
    // that either operand's side changes across (the same ray as that edge's
    // own), along the axis nearer the edge's left.
    std::vector<int> &cast = st.Cast;   // by run: the edge * 4 + the parity on the run's first edge's left
    cast.assign(size_t(runs), -1);
    int casts = 0;
    for (int g = 0; g < ng; ++g)
        if (flipsOf(g) != 0 && cast[size_t(runOf[size_t(g)])] < 0) {
            cast[size_t(runOf[size_t(g)])] = g * 4;
            ++casts;
        }
    if (casts > 0) {
        TBands &bands = st.Bands;
        bands.Reset(pieces);
        const bool banded = casts > 32;   // a few dozen casts look at every box: cheaper than bands
        for (int &c : cast) {
            if (c < 0)
                continue;
            const int g = c >> 2, first = groupFirst[size_t(g)];
            const T2DPoint m = OnRound(pieces[size_t(first)].G, middles[size_t(first)]);
            const T2DPoint t = TangentAt(pieces[size_t(first)].G, m);
            const T2DPoint n{-t.y, t.x};   // to the left
            const int ray = std::abs(n.x) >= std::abs(n.y) ? 0 : 1;
            const double sign = (ray == 0 ? n.x : n.y) > 0 ? 1 : -1;
            if (banded)
                bands.Band(ray);
            c |= bands.Parity(pieces, m, ray, sign, g) ^ leftOf[size_t(g)];
        }
    }

    std::vector<TKept> &kept = st.Kept;
    for (int g = 0; g < ng; ++g) {
        const int first = groupFirst[size_t(g)];
        const TPiece &rep = pieces[size_t(first)];
        const bool flips[2] = {count[size_t(g) * 2] % 2 != 0, count[size_t(g) * 2 + 1] % 2 != 0};
        if (!flips[0] && !flips[1])
            continue;   // both sides alike for both operands
        const int parity = leftOf[size_t(g)] ^ (cast[size_t(runOf[size_t(g)])] & 3);
        bool left[2], right[2];
        for (int op = 0; op < 2; ++op) {
            left[op] = (parity >> op & 1) != 0;
            right[op] = left[op] != flips[op];
        }
        const bool inL = InResult(Mode, left[0], left[1]), inR = InResult(Mode, right[0], right[1]);
        if (inL == inR)
            continue;
        // The piece that stands for the edge: A's where A bounds there.
        const uint8_t op = count[size_t(g) * 2] % 2 != 0 ? 0 : 1;
        const TPiece *src = &pieces[size_t(firstOf[size_t(g) * 2 + op])];
        // The result on the left (on the right for B's pieces of a
        // subtraction).
        const bool sameWay = src->V1 == rep.V1;
        const bool wantLeft = !(Mode == 0 && op == 1);
        const bool forward = (inL == wantLeft) == sameWay;
        if (forward)
            kept.push_back(TKept{src->G, src->V1, src->V2, op, src->Whole, true});
        else
            kept.push_back(TKept{Reversed(src->G), src->V2, src->V1, op, src->Whole, false});
    }

    // Chained where they meet: each piece followed by one that starts where
    // it ends (B's pieces of a subtraction taken the other way round).
    const auto startOf = [&](const TKept &k) { return Mode == 0 && k.Op == 1 ? k.V2 : k.V1; };
    const auto endOf = [&](const TKept &k) { return Mode == 0 && k.Op == 1 ? k.V1 : k.V2; };
    // The piece that starts at each vertex, where no two start at one
    // (most often so): no sort then. Entries of vertices that start none
    // may be left from an earlier call; a piece is taken only where it does
    // start at the vertex asked for.
    std::vector<int> &startsAt = st.StartsAt;
    if (startsAt.size() < size_t(np))
        startsAt.resize(size_t(np), -1);
    for (const TKept &k : kept)
        startsAt[size_t(startOf(k))] = -1;
    bool shared = false;
    for (size_t i = 0; i < kept.size(); ++i) {
        int &at = startsAt[size_t(startOf(kept[i]))];
        shared = shared || at >= 0;
        at = int(i);
    }
    // Else by their start, each beside its index (start high, index low):
    // the sort compares the starts alone, as it always did, so that pieces
    // starting at one vertex keep the order it gives them.
    std::vector<uint64_t> &byStart = st.KeptByStart;
    byStart.clear();
    if (shared) {
        for (size_t i = 0; i < kept.size(); ++i)
            byStart.push_back(uint64_t(uint32_t(startOf(kept[i]))) << 32 | uint32_t(i));
        std::sort(byStart.begin(), byStart.end(), [](uint64_t p, uint64_t q) { return p >> 32 < q >> 32; });
    }
    std::vector<uint8_t> &used = st.Used;
    used.assign(kept.size(), 0);
    // A circle that nothing cut and that is kept whole, both halves the
    // same way round, stays a circle.
    std::vector<int> &keptWhole = st.KeptWhole;
    keptWhole.assign(edges.size(), -1);
    for (size_t i = 0; i < kept.size(); ++i)
        if (kept[i].Whole >= 0)
            keptWhole[size_t(kept[i].Whole)] = int(i);
    const auto circlePair = [&](int I) {
        const int e = kept[size_t(I)].Whole;
        if (e < 0)
            return -1;
        const int first = edges[size_t(e)].Circle ? e : e > 0 && edges[size_t(e - 1)].Circle ? e - 1 : -1;
        if (first < 0)
            return -1;
        const int a = keptWhole[size_t(first)], b = keptWhole[size_t(first) + 1];
        return a >= 0 && b >= 0 && kept[size_t(a)].Forward == kept[size_t(b)].Forward &&
                       kept[size_t(a)].Op == kept[size_t(b)].Op
                   ? (a == I ? b : a)
                   : -1;
    };
    const auto takeFrom = [&](int V) {
        if (!shared) {
            const int i = startsAt[size_t(V)];
            return i >= 0 && size_t(i) < kept.size() && startOf(kept[size_t(i)]) == V && !used[size_t(i)] ? i : -1;
        }
        auto it = std::lower_bound(byStart.begin(), byStart.end(), uint64_t(uint32_t(V)) << 32);
        for (; it != byStart.end() && *it >> 32 == uint32_t(V); ++it)
            if (!used[size_t(uint32_t(*it))])
                return int(uint32_t(*it));
        return -1;
    };
    // Each piece keeps the data and colour of the element it was cut from.
    const auto dress = [](T2DElement *To, const T2DElement *From) {
        if (From) {
            To->Data = From->Data;
            To->SetColor(From->Color());
        }
    };
    // A kept piece of a straight run: the run's own vertices between its
    // ends given back in their order along it, each stretch the element it
    // lies on (at its middle). Vertices within the tolerance of the last
    // one given or of the piece's far end are passed over, as the
    // arrangement would have merged them.
    const auto putRun = [&](const TKept &k, T2DElemList &To) {
        const TRunPoint *r = &st.RunPoints[size_t(k.G.Run)];
        int m = 1;
        while (r[m].Src)
            ++m;   // r[0 .. m - 1] start an element each, r[m] ends the run
        const T2DPoint s = r[0].P, d = Sub2D(r[m].P, s);
        const auto along = [&](const T2DPoint &P) { return d.x * (P.x - s.x) + d.y * (P.y - s.y); };
        const double ua = along(k.G.P1), ub = along(k.G.P2);
        const bool up = ua <= ub;
        auto &cut = st.RunCut;   // the points given, with their place along the run
        cut.clear();
        cut.emplace_back(k.G.P1, ua);
        // Those strictly between the ends, by insertion in the piece's way
        // (a run steps back seldom).
        for (int i = up ? 1 : m - 1; i >= 1 && i < m; i += up ? 1 : -1) {
            const double u = along(r[i].P);
            if (!(up ? u > ua && u < ub : u < ua && u > ub))
                continue;
            size_t at = cut.size();
            cut.emplace_back(r[i].P, u);
            for (; at > 1 && (up ? u < cut[at - 1].second : u > cut[at - 1].second); --at)
                cut[at] = cut[at - 1];
            cut[at] = {r[i].P, u};
        }
        size_t given = 1;
        for (size_t i = 1; i < cut.size(); ++i)
            if (!Near(cut[i].first, cut[given - 1].first) && !Near(cut[i].first, k.G.P2))
                cut[given++] = cut[i];
        cut.resize(given);
        cut.emplace_back(k.G.P2, ub);
        // The element of each stretch: the last that starts before its
        // middle (the middles run the way the piece does).
        const int stretches = int(cut.size()) - 1;
        const bool backwards = Mode == 0 && k.Op == 1;   // the list runs against the piece
        int e = up != backwards ? 0 : m - 1;
        for (int j = 0; j < stretches; ++j) {
            const int at = backwards ? stretches - 1 - j : j;
            const double mid = (cut[size_t(at)].second + cut[size_t(at) + 1].second) / 2;
            if (up != backwards) {
                while (e + 1 < m && along(r[e + 1].P) <= mid)
                    ++e;
            } else {
                while (e > 0 && along(r[e].P) > mid)
                    --e;
            }
            dress(To.AddLine(cut[size_t(at)].first, cut[size_t(at) + 1].first), r[e].Src);
        }
    };
    const auto put = [&](const TKept &k) {
        T2DElemList &to = k.Op == 0 ? ResultA : ResultB;
        if (k.G.Arc)
            dress(to.AddArc(k.G.P1, k.G.P2, k.G.C, k.G.Sweep > 0), k.G.Src);
        else if (k.G.Run >= 0)
            putRun(k, to);
        else
            dress(to.AddLine(k.G.P1, k.G.P2), k.G.Src);
    };
    {
        int n[2] = {0, 0};
        for (const TKept &k : kept)
            ++n[k.Op];
        ResultA.Reserve(ResultA.Count() + n[0]);
        ResultB.Reserve(ResultB.Count() + n[1]);
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        const int other = used[i] ? -1 : circlePair(int(i));
        if (other >= 0) {
            const TKept &k = kept[i];
            const TEdge &e = edges[size_t(k.Whole)];
            T2DElemList &to = k.Op == 0 ? ResultA : ResultB;
            // Counter-clockwise halves: Dir false (a positive area).
            T2DCircle *c = to.AddCircle(e.C, e.R);
            c->Dir = !k.Forward;
            dress(c, e.Src);
            used[i] = used[size_t(other)] = 1;
            continue;
        }
        int cur = int(i);
        while (cur >= 0 && !used[size_t(cur)] && circlePair(cur) < 0) {
            used[size_t(cur)] = 1;
            put(kept[size_t(cur)]);
            cur = takeFrom(endOf(kept[size_t(cur)]));
        }
    }
    return TArrangementOutcome::Done;
}


} // namespace

bool EdgesOf(const T2DElemList &A, const T2DElemList &B, TArrangementStore &St, size_t &CountA)
{
    St.Edges.reserve(size_t(A.Count() + B.Count()) + 8);
    if (!AddEdges(A, 0, St.Edges))
        return false;
    CountA = St.Edges.size();
    return AddEdges(B, 1, St.Edges);
}


namespace {

// each end of each within the tolerance of the same end of A's. Each of B's
// edges then lies within the tolerance of A's along all its length (the
// distance between two lines is greatest at an end), so that both bound one
// region as far as the tolerance can tell.
bool Coincident(const std::vector<TEdge> &Edges, size_t CountA)
{
    if (CountA == 0 || Edges.size() != 2 * CountA)
        return false;
    for (size_t i = 0; i < CountA; ++i) {
        const TEdge &a = Edges[i], &b = Edges[CountA + i];
        if (a.Arc || b.Arc || !Near(a.P1, b.P1) || !Near(a.P2, b.P2))
            return false;
    }
    return true;
}

// A straight run of an outline: consecutive lines of one operand, each
// starting at the very point where the one before ends, whose vertices all
// lie within RunSlack of the line from the run's first point to its last.
// By the even-odd rule such a run bounds as the one line from its first
// point to its last does, wherever it steps back along itself: a point of
// the line between them is passed an odd number of times, any other an even
// number. The arrangement takes the run as that one edge, which spares it
// the points, pairs and pieces of every vertex on it; the result gets the
// run's own vertices and elements back (putRun). The slack is far below
// anything the tolerance can tell.
constexpr double RunSlack = Tol * 1e-3;
// Longer runs are taken in parts (their check is quadratic at worst).
constexpr size_t RunMost = 64;

// The first vertex of edges I .. J (the start of an edge after I) off the
// line from I's start to J's end; J + 1 where none is, J where that line
// is too short to read or too long to reckon with.
size_t RunBreak(const std::vector<TEdge> &E, size_t I, size_t J)
{
    const T2DPoint s = E[I].P1, d = Sub2D(E[J].P2, s);
    const double l2 = d.x * d.x + d.y * d.y;
    if (!(l2 >= Tol * Tol && l2 < GeomInfinity))
        return J;   // (or beyond what a double holds)
    for (size_t k = I + 1; k <= J; ++k) {
        const double c = Cross(d, Sub2D(E[k].P1, s));
        if (!(c * c <= RunSlack * RunSlack * l2))
            return k;
    }
    return J + 1;
}

// The straight runs of Edges, each made one edge (Run set, its vertices in
// Points); true where any was.
bool MergeRuns(std::vector<TEdge> &Edges, std::vector<TRunPoint> &Points)
{
    Points.clear();
    const size_t n = Edges.size();
    size_t out = 0;
    for (size_t i = 0; i < n;) {
        size_t j = i;
        if (!Edges[i].Arc) {
            // Lines that go on from one another and whose ends stay near
            // the line so far; then the whole checked, and cut short where
            // it breaks.
            const T2DPoint s = Edges[i].P1;
            while (j + 1 < n && j + 1 - i < RunMost) {
                const TEdge &a = Edges[j], &b = Edges[j + 1];
                if (b.Arc || b.Op != a.Op || b.P1.x != a.P2.x || b.P1.y != a.P2.y)
                    break;
                const T2DPoint d = Sub2D(a.P2, s);
                const double l2 = d.x * d.x + d.y * d.y, c = Cross(d, Sub2D(b.P2, s));
                if (l2 >= Tol * Tol && c * c > RunSlack * RunSlack * l2)
                    break;
                ++j;
            }
            while (j > i) {
                const size_t k = RunBreak(Edges, i, j);
                if (k > j)
                    break;
                j = k - 1;
            }
        }
        if (j == i) {
            Edges[out++] = Edges[i++];
            continue;
        }
        TEdge r = Edges[i];
        r.P2 = Edges[j].P2;
        r.Run = int(Points.size());
        SetBox(r);
        for (size_t k = i; k <= j; ++k)
            Points.push_back({Edges[k].P1, Edges[k].Src});
        Points.push_back({r.P2, nullptr});
        Edges[out++] = r;
        i = j + 1;
    }
    const bool merged = out < n;
    Edges.resize(out);
    return merged;
}

// The boolean on the arrangement of A's and B's edges, their general
// position asked first where GeneralFirst.
TArrangementOutcome Arranged(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, T2DElemList &ResultA,
                             T2DElemList &ResultB, bool GeneralFirst)
{
    if (Mode > 2)
        return TArrangementOutcome::NotApplicable;
    const TThreadScratch<TArrangementStore> lease;
    TArrangementStore &st = lease.Store;
    size_t countA = 0;
    if (!EdgesOf(A, B, st, countA))
        return TArrangementOutcome::NotApplicable;
    if (Coincident(st.Edges, countA)) {
        // A region with itself: the union and the intersection are A's
        // region (its own arrangement: A with nothing), the difference is
        // empty (A's with nothing, intersected). Half the edges, none of
        // the pairs of A's and B's along each other; the old way cannot
        // answer such operands, so no General here.
        st.Edges.resize(countA);
        if (GeneralFirst)
            MergeRuns(st.Edges, st.RunPoints);
        return ArrangementOfEdges(st, Mode == 0 ? 2 : 1, ResultA, ResultB, false);
    }
    if (!GeneralFirst)
        return ArrangementOfEdges(st, Mode, ResultA, ResultB, true);
    if (GeneralPositionOfEdges(st.Edges))
        return TArrangementOutcome::General;
    // Out of general position: the straight runs taken whole. The
    // arrangement's own verdict of general position is told on the edges
    // as they are, so none after a merge.
    const bool merged = MergeRuns(st.Edges, st.RunPoints);
    return ArrangementOfEdges(st, Mode, ResultA, ResultB, !merged);
}

} // namespace

} // namespace Arrangement

using namespace Arrangement;

TArrangementOutcome ArrangementBoolean(const T2DElemList &A, const T2DElemList &B, uint8_t Mode,
                                       T2DElemList &ResultA, T2DElemList &ResultB)
{
    return Arranged(A, B, Mode, ResultA, ResultB, false);
}

TArrangementOutcome ArrangementBooleanUnlessGeneral(const T2DElemList &A, const T2DElemList &B, uint8_t Mode,
                                                    T2DElemList &ResultA, T2DElemList &ResultB)
{
    return Arranged(A, B, Mode, ResultA, ResultB, true);
}


} // namespace BooleanDetail
