#include "IrregularOutlines.h"

#include "geometry/GeomAlgorithm2d.h"
#include "geometry/Geometry2D.h"
#include "geometry/Geometry2DElements.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

double TSplitMix::Log(double A, double B) noexcept
{
    return std::exp(U(std::log(A), std::log(B)));
}

void TIrregularCase::AllInto(T2DElemList &List) const
{
    for (const auto &c : Contours)
        List.AddList(*c, true);
}

int TIrregularCase::Elements() const
{
    int n = 0;
    for (const auto &c : Contours)
        n += c->Count();
    return n;
}

namespace {

constexpr double Pi = std::numbers::pi;

// A vertex of a polygon and the edge that leaves it: a line, or with Bulge an
// arc whose middle lies Bulge chords to the right of the chord's middle.
// Arcs: whether the edge may become an arc.
struct TVertex
{
    T2DPoint P;
    double Bulge = 0;
    bool Arcs = false;
};
using TPolygon = std::vector<TVertex>;

T2DPoint At(const T2DPoint &C, double R, double A)
{
    return T2DPoint{C.x + R * std::cos(A), C.y + R * std::sin(A)};
}

// The point a fraction T of the way from A to B.
T2DPoint Along(const T2DPoint &A, const T2DPoint &B, double T)
{
    return T2DPoint{A.x + (B.x - A.x) * T, A.y + (B.y - A.y) * T};
}

void Push(TPolygon &P, const T2DPoint &V, bool Arcs = false)
{
    P.push_back(TVertex{V, 0, Arcs});
}

// The reversed polygon: each edge runs the other way (its flags with it).
TPolygon Reversed(const TPolygon &P)
{
    const size_t n = P.size();
    TPolygon r(n);
    for (size_t k = 0; k < n; ++k) {
        r[k].P = P[n - 1 - k].P;
        const TVertex &edge = P[(2 * n - 2 - k) % n];   // the edge that ran from r[k + 1] to r[k]
        r[k].Bulge = -edge.Bulge;
        r[k].Arcs = edge.Arcs;
    }
    return r;
}

// Consecutive equal vertices made one (the closing pair too).
void DropRepeats(TPolygon &P)
{
    TPolygon out;
    for (const TVertex &v : P)
        if (out.empty() || out.back().P.x != v.P.x || out.back().P.y != v.P.y)
            out.push_back(v);
    while (out.size() > 1 && out.back().P.x == out.front().P.x && out.back().P.y == out.front().P.y)
        out.pop_back();
    P = std::move(out);
}

void Build(const TPolygon &P, T2DElemList &L)
{
    const size_t n = P.size();
    for (size_t k = 0; k < n; ++k) {
        const T2DPoint a = P[k].P, b = P[(k + 1) % n].P;
        const double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
        if (P[k].Bulge != 0 && len > 0) {
            const T2DPoint m{(a.x + b.x) / 2 + dy / len * P[k].Bulge * len, (a.y + b.y) / 2 - dx / len * P[k].Bulge * len};
            if (L.AddArc3(a, m, b))
                continue;
        }
        L.AddLine(a, b);
    }
}

// Whether element I of the contours meets another anywhere but at the
// vertices it shares with its neighbours.
bool Crosses(const std::vector<std::unique_ptr<T2DElemList>> &Cs, size_t C, int I)
{
    const T2DElemList &own = *Cs[C];
    const T2DElement &e = *own.Objects(I);
    T2DPoint s, f;
    GetElemEndPoint(e, true, s);
    GetElemEndPoint(e, false, f);
    const double tol = 1e-9 * (1 + std::max({std::abs(s.x), std::abs(s.y), std::abs(f.x), std::abs(f.y)}));
    for (size_t c = 0; c < Cs.size(); ++c)
        for (int j = 0; j < Cs[c]->Count(); ++j) {
            if (c == C && j == I)
                continue;
            T2DPoint p[2];
            const int k = e.Intersect(*Cs[c]->Objects(j), p[0], p[1]);
            for (int m = 0; m < k; ++m)
                if (Distance2D(p[m], s) > tol && Distance2D(p[m], f) > tol)
                    return true;
        }
    return false;
}

class TMaker
{
public:
    explicit TMaker(uint64_t Seed) : R(Seed ^ 0x5DEECE66Dull) { R.Next(); }

    TIrregularCase Make(uint64_t Seed)
    {
        TIrregularCase c;
        c.Seed = Seed;
        Place();
        c.Size = Size;
        switch (R.I(0, 7)) {
        case 0:
            Slots(c);
            break;
        case 1:
            Pinch(c);
            break;
        case 2:
            Spikes(c);
            break;
        case 3:
            Collinear(c);
            break;
        case 4:
            Holes(c);
            break;
        case 5:
            ShortEdges(c);
            break;
        case 6:
            Necks(c);
            break;
        default:
            Ring(c);
            break;
        }
        Finish(c);
        return c;
    }

private:
    TSplitMix R;
    double Size = 1;
    T2DPoint C{0, 0};
    std::vector<TPolygon> Polys;   // outer contours counter-clockwise, holes clockwise
    std::vector<double> Extra;     // distances of the kind

    // The size class: an ordinary part near the origin, a big one reaching
    // towards 1e6, or a small one far from the origin.
    void Place()
    {
        const int cls = R.I(0, 9);
        if (cls < 6) {
            Size = R.U(20, 200);
            C = T2DPoint{R.U(-200, 200), R.U(-200, 200)};
        } else if (cls < 8) {
            Size = R.Log(1e3, 4e5);
            const double reach = 1e6 - 1.5 * Size;
            C = T2DPoint{R.U(-reach, reach), R.U(-reach, reach)};
        } else {
            Size = R.U(0.5, 5);
            const double sx = R.Chance(0.5) ? 1 : -1, sy = R.Chance(0.5) ? 1 : -1;
            C = T2DPoint{sx * R.U(1e4, 1e6 - 10), sy * R.U(0, 1e6 - 10)};
        }
    }

    // A gap: none, a hair (1e-9 .. 1e-3), or one of some size.
    double Gap(double Big)
    {
        const int k = R.I(0, 5);
        return k == 0 ? 0 : k < 4 ? R.Log(1e-9, 1e-3) : Big * R.U(0.3, 1);
    }

    // Points of a star round Cn from angle A0 on (N points, radii Rad * [Lo,
    // Hi), angles jittered), counter-clockwise.
    void Star(TPolygon &P, const T2DPoint &Cn, double Rad, int N, double Lo, double Hi, double A0 = 0)
    {
        for (int k = 0; k < N; ++k)
            Push(P, At(Cn, Rad * R.U(Lo, Hi), A0 + 2 * Pi * (k + R.U(-0.3, 0.3)) / N), true);
    }

    // A rectangle with slots cut down from its top edge, some narrowing to
    // nothing or to a hair, some ending in a chamber: a grown outline closes
    // the slot's mouth and keeps the chamber as a hole.
    void Slots(TIrregularCase &Out)
    {
        Out.Kind = "slots";
        const double W = Size * R.U(0.6, 1), H = Size * R.U(0.6, 1);
        const int n = R.I(1, 3);
        const double zone = 2 * W / n;
        TPolygon p;
        Push(p, {C.x - W, C.y - H});
        Push(p, {C.x + W, C.y - H});
        Push(p, {C.x + W, C.y + H});
        for (int k = n - 1; k >= 0; --k) {
            const double x0 = C.x - W + zone * (k + R.U(0.4, 0.6));
            const bool chamber = R.Chance(0.5);
            const double cw = zone * R.U(0.2, 0.5), ch = H * R.U(0.1, 0.4);
            const double g = std::min(Gap(cw / 2), 0.8 * cw);
            const double depth = H * R.U(0.3, 1.9) - (chamber ? ch : 0);
            const double y = C.y + H - std::max(depth, 0.1 * H);
            Push(p, {x0 + g / 2, C.y + H});
            Push(p, {x0 + g / 2, y});
            if (chamber) {
                Push(p, {x0 + cw / 2, y});
                Push(p, {x0 + cw / 2, y - ch});
                Push(p, {x0 - cw / 2, y - ch});
                Push(p, {x0 - cw / 2, y});
                Extra.push_back(-cw / 2 * R.U(1.05, 1.6));
            }
            Push(p, {x0 - g / 2, y});
            Push(p, {x0 - g / 2, C.y + H});
            if (g > 1e-2)
                Extra.push_back(-g / 2 * R.U(1.1, 2));
        }
        Push(p, {C.x - W, C.y + H});
        Polys.push_back(std::move(p));
    }

    // Two lobes that meet at one vertex: one contour through it twice, or
    // two contours touching there or a hair apart.
    void Pinch(TIrregularCase &Out)
    {
        const double r = Size * R.U(0.4, 0.6);
        const bool one = R.Chance(0.5);
        const double g = one ? 0 : R.Chance(0.3) ? 0 : R.Log(1e-9, 1e-3);
        Out.Kind = one ? "pinch" : "touching lobes";
        TPolygon a, b;
        const auto lobe = [&](TPolygon &P, const T2DPoint &V, double A0) {
            const T2DPoint cn = At(V, r, A0 + Pi);
            const int n = R.I(5, 12);
            Push(P, V, false);
            for (int k = 1; k < n; ++k)
                Push(P, At(cn, r * R.U(0.55, 0.98), A0 + 2 * Pi * (k + R.U(-0.3, 0.3)) / n), true);
        };
        lobe(a, C, 0);
        lobe(b, T2DPoint{C.x + g, C.y}, Pi);
        if (one) {
            a.insert(a.end(), b.begin(), b.end());
            Polys.push_back(std::move(a));
        } else {
            Polys.push_back(std::move(a));
            Polys.push_back(std::move(b));
        }
    }

    // A star with needle-thin peaks and dents (bases of 0 to 1e-2 or of some
    // width).
    void Spikes(TIrregularCase &Out)
    {
        Out.Kind = "spikes";
        const int n = R.I(8, 18);
        TPolygon p;
        for (int k = 0; k < n; ++k) {
            const double a = 2 * Pi * (k + R.U(-0.3, 0.3)) / n, rho = Size * R.U(0.6, 1);
            if (!R.Chance(0.3)) {
                Push(p, At(C, rho, a), true);
                continue;
            }
            const int wk = R.I(0, 19);
            const double w = wk < 3 ? 0 : wk < 15 ? R.Log(1e-6, 1e-2) : Size * R.U(0.01, 0.05);
            const double tip = rho * (R.Chance(0.6) ? R.U(1.2, 1.8) : R.U(0.15, 0.6));
            const double e = w / 2 / rho;
            Push(p, At(C, rho, a - e));
            Push(p, At(C, tip, a));
            Push(p, At(C, rho, a + e), true);
        }
        Polys.push_back(std::move(p));
    }

    // A rectangle or a small star whose edges hold many points on their
    // lines, in clusters a hair apart, and steps back along them.
    void Collinear(TIrregularCase &Out)
    {
        Out.Kind = "collinear runs";
        TPolygon base;
        if (R.Chance(0.5)) {
            const double W = Size * R.U(0.6, 1), H = Size * R.U(0.6, 1);
            Push(base, {C.x - W, C.y - H});
            Push(base, {C.x + W, C.y - H});
            Push(base, {C.x + W, C.y + H});
            Push(base, {C.x - W, C.y + H});
        } else
            Star(base, C, Size, R.I(3, 6), 0.7, 1);
        TPolygon p;
        for (size_t k = 0; k < base.size(); ++k) {
            const T2DPoint a = base[k].P, b = base[(k + 1) % base.size()].P;
            const double len = Distance2D(a, b);
            Push(p, a);
            std::vector<double> ts;
            const int m = R.Chance(0.3) ? 0 : R.I(1, 30);
            for (int i = 0; i < m; ++i)
                ts.push_back(R.U(0.02, 0.98));
            if (R.Chance(0.4)) {
                double t = R.U(0.1, 0.9);
                for (int i = R.I(2, 6); i > 0 && t < 0.98; --i) {
                    ts.push_back(t);
                    t += R.Log(1e-7, 1e-3) / len;
                }
            }
            std::sort(ts.begin(), ts.end());
            for (size_t i = 0; i < ts.size(); ++i) {
                Push(p, Along(a, b, ts[i]));
                if (R.Chance(0.08)) {
                    // Back along the line, then on again.
                    const double back = R.Chance(0.5) ? R.U(0.01, 0.3) : R.Log(1e-7, 1e-3) / len;
                    Push(p, Along(a, b, std::max(ts[i] - back, 0.01)));
                }
            }
        }
        Polys.push_back(std::move(p));
    }

    // A rectangle (or a star) with holes that touch its outline at a vertex
    // or along an edge, touch each other at a corner, or stand free, some of
    // them small; a round one made of two arcs.
    void Holes(TIrregularCase &Out)
    {
        Out.Kind = "holes";
        const double W = Size * R.U(0.7, 1), H = Size * R.U(0.6, 1);
        TPolygon outer;
        Push(outer, {C.x - W, C.y - H});
        Push(outer, {C.x + W, C.y - H});
        Push(outer, {C.x + W, C.y + H});
        Push(outer, {C.x - W, C.y + H});
        Polys.push_back(std::move(outer));
        const int zones = 5;
        const double zw = 2 * W / zones;
        int made = 0;
        for (int z = 0; z < zones; ++z) {
            if (!R.Chance(0.6) && !(z == zones - 1 && made == 0))
                continue;
            ++made;
            const double x0 = C.x - W + zw * z, xm = x0 + zw / 2;
            TPolygon h;   // counter-clockwise, turned round below
            switch (R.I(0, 4)) {
            case 0: {
                // A vertex on the bottom edge.
                const double s = zw * R.U(0.15, 0.4), ht = H * R.U(0.2, 0.8);
                Push(h, {xm, C.y - H});
                Push(h, {xm + s, C.y - H + ht});
                Push(h, {xm - s, C.y - H + ht});
                break;
            }
            case 1: {
                // Along the top edge.
                const double s = zw * R.U(0.15, 0.4), ht = H * R.U(0.2, 0.8);
                Push(h, {xm - s, C.y + H});
                Push(h, {xm - s, C.y + H - ht});
                Push(h, {xm + s, C.y + H - ht});
                Push(h, {xm + s, C.y + H});
                break;
            }
            case 2: {
                // Two squares that share a corner (two holes).
                const double s = zw * R.U(0.1, 0.3);
                TPolygon h2;
                Push(h, {xm - s, C.y - s});
                Push(h, {xm, C.y - s});
                Push(h, {xm, C.y});
                Push(h, {xm - s, C.y});
                Push(h2, {xm, C.y});
                Push(h2, {xm + s, C.y});
                Push(h2, {xm + s, C.y + s});
                Push(h2, {xm, C.y + s});
                Polys.push_back(Reversed(h2));
                break;
            }
            case 3: {
                // A small free hole, gone when the region grows past it.
                const double s = std::min(zw, H) * R.U(0.02, 0.2);
                Star(h, T2DPoint{xm, C.y + R.U(-0.5, 0.5) * H}, s, R.I(3, 7), 0.7, 1);
                for (TVertex &v : h)
                    v.Arcs = false;
                Extra.push_back(-s * R.U(0.8, 1.5));
                break;
            }
            default: {
                // A round hole of two arcs.
                const double s = std::min(zw, H) * R.U(0.1, 0.4);
                const T2DPoint hc{xm, C.y + R.U(-0.4, 0.4) * H};
                h.push_back(TVertex{{hc.x - s, hc.y}, 0.5, false});
                h.push_back(TVertex{{hc.x + s, hc.y}, 0.5, false});
                break;
            }
            }
            Polys.push_back(Reversed(h));
        }
    }

    // A star whose vertices are split by edges of 1e-7 .. 1e-3.
    void ShortEdges(TIrregularCase &Out)
    {
        Out.Kind = "short edges";
        const int n = R.I(6, 16);
        TPolygon p;
        for (int k = 0; k < n; ++k) {
            const double a = 2 * Pi * (k + R.U(-0.3, 0.3)) / n, rho = Size * R.U(0.6, 1);
            T2DPoint v = At(C, rho, a);
            Push(p, v, true);
            for (int i = R.Chance(0.4) ? R.I(1, 3) : 0; i > 0; --i) {
                // Onwards round the centre, or out or in along the radius.
                const double beta = R.U(-Pi / 2, Pi / 2), len = R.Log(1e-7, 1e-3);
                const T2DPoint radial{std::cos(a), std::sin(a)}, tangent{-std::sin(a), std::cos(a)};
                v = T2DPoint{v.x + len * (tangent.x * std::cos(beta) + radial.x * std::sin(beta)),
                             v.y + len * (tangent.y * std::cos(beta) + radial.y * std::sin(beta))};
                Push(p, v, false);
            }
        }
        Polys.push_back(std::move(p));
    }

    // Two blocks joined by a neck of a hair's or of some width: a shrunk
    // outline splits there.
    void Necks(TIrregularCase &Out)
    {
        Out.Kind = "neck";
        const double W = Size, a = Size * R.U(0.05, 0.4), H = Size * R.U(0.3, 0.8), H2 = Size * R.U(0.3, 0.8);
        const double w = R.Chance(0.4) ? R.Log(1e-6, 1e-3) : std::min(H, H2) * R.U(0.05, 0.6);
        TPolygon p;
        Push(p, {C.x - W, C.y - H});
        Push(p, {C.x - a, C.y - H});
        Push(p, {C.x - a, C.y - w / 2});
        Push(p, {C.x + a, C.y - w / 2});
        Push(p, {C.x + a, C.y - H2});
        Push(p, {C.x + W, C.y - H2}, true);
        Push(p, {C.x + W, C.y + H2});
        Push(p, {C.x + a, C.y + H2});
        Push(p, {C.x + a, C.y + w / 2});
        Push(p, {C.x - a, C.y + w / 2});
        Push(p, {C.x - a, C.y + H});
        Push(p, {C.x - W, C.y + H}, true);
        Polys.push_back(std::move(p));
        Extra.push_back(w / 2 * R.U(1.05, 2));
    }

    // A ring with a mouth of no width, a hair's or some width, of arcs or of
    // many points: a grown outline closes the mouth and keeps the inside as
    // a hole, a shrunk one vanishes.
    void Ring(TIrregularCase &Out)
    {
        const bool arcs = R.Chance(0.5);
        Out.Kind = arcs ? "ring of arcs" : "ring";
        const double ro = Size, ri = Size * R.U(0.4, 0.8);
        const double g = Gap(ri * 0.3);
        const double half = std::asin(std::min(g / (2 * ri), 0.5));
        const double sweep = 2 * Pi - 2 * half;
        const int m = arcs ? R.I(2, 6) : R.I(12, 60);
        const double step = sweep / m, bulge = arcs ? std::tan(step / 4) / 2 : 0;
        TPolygon p;
        for (int k = 0; k <= m; ++k)
            p.push_back(TVertex{At(C, ro, half + step * k), k < m ? bulge : 0, false});
        for (int k = m; k >= 0; --k)
            p.push_back(TVertex{At(C, ri, half + step * k), k > 0 ? -bulge : 0, false});
        Polys.push_back(std::move(p));
        if (g > 1e-2)
            Extra.push_back(-g / 2 * R.U(1.1, 2));
        Extra.push_back((ro - ri) / 2 * R.U(1.05, 1.5));
    }

    // Arcs on some edges that may bend, the polygons made elements (arcs
    // that would cross anything made lines again), and the distances.
    void Finish(TIrregularCase &Out)
    {
        const bool arcs = R.Chance(0.4);
        for (TPolygon &p : Polys) {
            DropRepeats(p);
            for (TVertex &v : p)
                if (arcs && v.Arcs && R.Chance(0.4))
                    v.Bulge = R.U(-0.12, 0.2);
        }
        for (int round = 0; round < 4; ++round) {
            Out.Contours.clear();
            for (const TPolygon &p : Polys) {
                Out.Contours.push_back(std::make_unique<T2DElemList>());
                Build(p, *Out.Contours.back());
            }
            bool changed = false;
            for (size_t c = 0; c < Polys.size(); ++c) {
                // Element k of the contour is the edge of vertex k (DropRepeats
                // left no edge of no length).
                if (Out.Contours[c]->Count() != int(Polys[c].size()))
                    continue;
                for (size_t k = 0; k < Polys[c].size(); ++k)
                    if (Polys[c][k].Bulge != 0 && Crosses(Out.Contours, c, int(k))) {
                        Polys[c][k].Bulge = 0;
                        changed = true;
                    }
            }
            if (!changed)
                break;
        }
        Out.Dists.clear();
        for (const double f : {0.02, 0.08, 0.25})
            for (const double s : {1.0, -1.0})
                Out.Dists.push_back(s * f * Size * R.U(0.8, 1.2));
        if (Size > 30 && Size < 300) {
            Out.Dists.push_back(10);
            Out.Dists.push_back(-10);
        }
        for (const double d : Extra)
            Out.Dists.push_back(d);
    }
};

} // namespace

TIrregularCase MakeIrregularCase(uint64_t Seed)
{
    TMaker maker(Seed);
    return maker.Make(Seed);
}
