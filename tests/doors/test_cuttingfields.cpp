// The cutting door's fields against the door less its strips measured apart:
// an exact scan-line area of the rectangle less the union of the strips and
// a plain crossing-number test of points, neither using the contour code.
// Layouts are bands whose square ends stop on the door's edges or a hair
// either side of them, nearly along an edge or across it; fans of bands from
// one point; strips that leave fields touching at a corner.
#include "doors/DoorsFurnDoorCutting.h"

#include "geometry/ContourNesting2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using TPoly = std::vector<T2DPoint>;

constexpr double Tol = 0.001;

struct TSegment
{
    T2DPoint A, B;
};

std::vector<TSegment> EdgesOf(const std::vector<TPoly> &APolys)
{
    std::vector<TSegment> r;
    for (const TPoly &p : APolys)
        for (size_t k = 0; k < p.size(); ++k)
            r.push_back({p[k], p[(k + 1) % p.size()]});
    return r;
}

bool InPolygon(const TPoly &P, const T2DPoint &Q)
{
    bool in = false;
    for (size_t i = 0, j = P.size() - 1; i < P.size(); j = i++)
        if ((P[i].y > Q.y) != (P[j].y > Q.y) &&
            Q.x < P[j].x + (P[i].x - P[j].x) * (Q.y - P[j].y) / (P[i].y - P[j].y))
            in = !in;
    return in;
}

double DistanceToSegment(const T2DPoint &P, const T2DPoint &A, const T2DPoint &B)
{
    const double dx = B.x - A.x, dy = B.y - A.y, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((P.x - A.x) * dx + (P.y - A.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(P.x - A.x - t * dx, P.y - A.y - t * dy);
}

// The area of the rectangle (0, 0)-(W, H) less the union of the strips. The
// slabs between the heights of every corner and every crossing of two edges,
// the door's among them, hold no change of the edges' order, so the free width is linear in the
// height across each and its value at the slab's middle is exact.
double FreeArea(double W, double H, const std::vector<TPoly> &AStrips)
{
    std::vector<TPoly> all = AStrips;
    all.push_back({{0, 0}, {W, 0}, {W, H}, {0, H}});
    const std::vector<TSegment> edges = EdgesOf(all);
    std::vector<double> ys;
    for (const TSegment &e : edges)
        ys.push_back(e.A.y);
    for (size_t i = 0; i < edges.size(); ++i)
        for (size_t j = i + 1; j < edges.size(); ++j) {
            const T2DPoint u = edges[i].B - edges[i].A, v = edges[j].B - edges[j].A, w = edges[j].A - edges[i].A;
            const double c = u.x * v.y - u.y * v.x;
            if (c == 0)
                continue;
            const double t = (w.x * v.y - w.y * v.x) / c, s = (w.x * u.y - w.y * u.x) / c;
            if (t >= 0 && t <= 1 && s >= 0 && s <= 1)
                ys.push_back(edges[i].A.y + t * u.y);
        }
    for (double &y : ys)
        y = std::clamp(y, 0.0, H);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    double area = 0;
    std::vector<std::pair<double, double>> spans;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const double y = (ys[k] + ys[k + 1]) / 2;
        spans.clear();
        for (const TPoly &p : AStrips) {
            std::vector<double> xs;
            for (size_t i = 0; i < p.size(); ++i) {
                const T2DPoint &a = p[i], &b = p[(i + 1) % p.size()];
                if ((a.y > y) != (b.y > y))
                    xs.push_back(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                spans.push_back({std::clamp(xs[i], 0.0, W), std::clamp(xs[i + 1], 0.0, W)});
        }
        std::sort(spans.begin(), spans.end());
        double covered = 0, end = 0;
        for (const auto &[a, b] : spans) {
            const double from = std::max(a, end);
            if (b > from)
                covered += b - from;
            end = std::max(end, b);
        }
        area += (W - covered) * (ys[k + 1] - ys[k]);
    }
    return area;
}

// The contour's lines as a polygon, each line taken the way the chain runs
// through it; false when it holds anything else or does not chain.
bool ContourPolygon(const T2DElemList &C, TPoly &P)
{
    P.clear();
    std::vector<TSegment> lines;
    for (const T2DElement *e : C) {
        if (!e || !e->IsLine())
            return false;
        lines.push_back({e->AsLine().Pos1, e->AsLine().Pos2});
    }
    if (lines.size() < 3)
        return false;
    const TSegment &last = lines.back();
    T2DPoint at = std::min(Distance2D(last.A, lines[0].A), Distance2D(last.B, lines[0].A)) <
                          std::min(Distance2D(last.A, lines[0].B), Distance2D(last.B, lines[0].B))
                      ? lines[0].A
                      : lines[0].B;
    for (const TSegment &l : lines) {
        const bool forward = Distance2D(at, l.A) <= Distance2D(at, l.B);
        if (Distance2D(at, forward ? l.A : l.B) > 10 * Tol)
            return false;
        P.push_back(forward ? l.A : l.B);
        at = forward ? l.B : l.A;
    }
    return Distance2D(at, P[0]) <= 10 * Tol;
}

double PolygonArea(const TPoly &P)
{
    double a = 0;
    for (size_t k = 1; k + 1 < P.size(); ++k)
        a += Cross2D(P[k] - P[0], P[k + 1] - P[0]);
    return a / 2;
}

std::string Describe(double W, double H, const std::vector<TPoly> &AStrips)
{
    std::string s = "door " + std::to_string(W) + " x " + std::to_string(H) + "\n";
    char buf[160];
    for (const TPoly &p : AStrips) {
        s += "strip\n";
        for (size_t k = 0; k < p.size(); ++k) {
            const T2DPoint &a = p[k], &b = p[(k + 1) % p.size()];
            std::snprintf(buf, sizeof buf, "line %.17g %.17g %.17g %.17g\n", a.x, a.y, b.x, b.y);
            s += buf;
        }
    }
    return s;
}

// Builds the fields of the strips and checks them: every contour a chained
// polygon of lines, the levels' signed areas summing to the free area within
// a band of the tolerance along the edges, and points clear of every edge
// inside exactly one field (less its holes) when they lie in the door
// outside the strips, in none otherwise; with ARepeat, the same contours at
// a second call. Returns the failure or "".
std::string CheckFields(double W, double H, const std::vector<TPoly> &AStrips, uint64_t APointSeed,
                        bool ARepeat = false)
{
    std::vector<T2DElemList> lists(AStrips.size());
    std::vector<const T2DElemList *> strips;
    for (size_t i = 0; i < AStrips.size(); ++i) {
        for (size_t k = 0; k < AStrips[i].size(); ++k)
            lists[i].AddLine(AStrips[i][k], AStrips[i][(k + 1) % AStrips[i].size()]);
        strips.push_back(&lists[i]);
    }
    TContoursList fields, again;
    TFurnDoorCutting::CuttingFields(W, H, strips, fields);
    // The same fields at every call.
    if (ARepeat) {
        TFurnDoorCutting::CuttingFields(W, H, strips, again);
        bool same = again.Count() == fields.Count();
        for (int i = 0; same && i < fields.Count(); ++i) {
            TPoly a, b;
            same = ContourPolygon(*fields.Contour(i), a) == ContourPolygon(*again.Contour(i), b) && a.size() == b.size();
            for (size_t k = 0; same && k < a.size(); ++k)
                same = a[k].x == b[k].x && a[k].y == b[k].y;
        }
        if (!same)
            return "another answer at the second call";
    }

    std::vector<TPoly> polys(size_t(fields.Count()));
    std::vector<int> levels;
    double area = 0;
    for (int i = 0; i < fields.Count(); ++i) {
        if (!ContourPolygon(*fields.Contour(i), polys[size_t(i)]))
            return "field " + std::to_string(i) + " is not a chain of lines";
        levels.push_back(fields.Contour(i)->Level());
        area += PolygonArea(polys[size_t(i)]);
    }
    const double expected = FreeArea(W, H, AStrips);
    double edgeLength = 2 * (W + H);
    const std::vector<TSegment> edges = EdgesOf(AStrips);
    for (const TSegment &e : edges)
        edgeLength += Distance2D(e.A, e.B);
    if (std::abs(area - expected) > 2 * Tol * edgeLength)
        return "fields of " + std::to_string(area) + " mm2 in " + std::to_string(fields.Count()) + " contours for " +
               std::to_string(expected);

    const TPoly door{{0, 0}, {W, 0}, {W, H}, {0, H}};
    std::mt19937_64 rng(APointSeed);
    const double margin = 20 * Tol;
    for (int k = 0; k < 400; ++k) {
        const T2DPoint p{(double(rng() >> 11) * 0x1p-53) * (W + 2) - 1, (double(rng() >> 11) * 0x1p-53) * (H + 2) - 1};
        bool clear = DistanceToSegment(p, {0, 0}, {W, 0}) > margin && DistanceToSegment(p, {W, 0}, {W, H}) > margin &&
                     DistanceToSegment(p, {W, H}, {0, H}) > margin && DistanceToSegment(p, {0, H}, {0, 0}) > margin;
        for (const TSegment &e : edges)
            clear = clear && DistanceToSegment(p, e.A, e.B) > margin;
        if (!clear)
            continue;
        bool free = InPolygon(door, p);
        for (const TPoly &s : AStrips)
            free = free && !InPolygon(s, p);
        int depth = 0;
        for (size_t i = 0; i < polys.size(); ++i)
            if (InPolygon(polys[i], p))
                depth += levels[i] % 2 == 0 ? 1 : -1;
        if (depth != (free ? 1 : 0))
            return "the point (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") lies in " +
                   std::to_string(depth) + " fields";
    }
    return "";
}

// The band of half-width AHalf along PQ with square ends; with AHalves, as
// the builder gives it: its two halves, which share the line PQ.
std::vector<TPoly> Band(const T2DPoint &P, const T2DPoint &Q, double AHalf, bool AHalves)
{
    const T2DPoint d = (Q - P) / Distance2D(P, Q), n{-d.y * AHalf, d.x * AHalf};
    if (AHalves)
        return {{P, Q, Q + n, P + n}, {P - n, Q - n, Q, P}};
    return {{P + n, Q + n, Q - n, P - n}};
}

// Random layouts on doors of about 200-1000 mm: each of one to three kinds
// drawn at random, or all of AFamily's kind (0 bands from edge to edge, 1
// fans, 2 sectors).
class TLayouts
{
public:
    explicit TLayouts(uint64_t ASeed, int AFamily = -1) : FRng(ASeed), FFamily(AFamily) {}

    double W = 0, H = 0;
    std::vector<TPoly> Strips;

    void Next()
    {
        W = Uniform(200, 1000);
        H = Uniform(200, 1000);
        Strips.clear();
        const int kinds = 1 + int(FRng() % 3);
        for (int k = 0; k < kinds; ++k) {
            const int kind = int(FRng() % 3);
            switch (FFamily >= 0 ? FFamily : kind) {
            case 0:
                AddEdgeBand();
                break;
            case 1:
                AddFan();
                break;
            default:
                AddCornerSectors();
                break;
            }
        }
        for (TPoly &p : Strips)
            if (FRng() % 2)
                std::reverse(p.begin(), p.end());
        std::shuffle(Strips.begin(), Strips.end(), FRng);
    }

private:
    std::mt19937_64 FRng;
    int FFamily;

    double Uniform(double A, double B) { return A + (B - A) * (double(FRng() >> 11) * 0x1p-53); }
    // How far beyond the door's edge a band ends: on it, a hair either side
    // of it or well beyond it.
    double Overrun()
    {
        switch (FRng() % 4) {
        case 0:
            return 0;
        case 1:
            return Uniform(0.001, 0.01);
        case 2:
            return -Uniform(0.001, 0.01);
        default:
            return Uniform(0.01, 40);
        }
    }
    // A small tilt off the edges' directions or none.
    double Tilt()
    {
        switch (FRng() % 4) {
        case 0:
            return 0;
        case 1:
            return Uniform(-1e-4, 1e-4);
        case 2:
            return Uniform(-0.01, 0.01);
        default:
            return Uniform(-0.3, 0.3);
        }
    }
    double Half() { return FRng() % 2 ? Uniform(0.05, 0.5) : Uniform(1, 12); }
    void AddBand(const T2DPoint &P, const T2DPoint &Q, double AHalf)
    {
        for (TPoly &p : Band(P, Q, AHalf, FRng() % 2))
            Strips.push_back(p);
    }

    // The point of the door's edge where the ray from C (inside or on the
    // door) in direction D leaves it.
    T2DPoint Exit(const T2DPoint &C, const T2DPoint &D) const
    {
        double t = 1e18;
        if (D.x > 0)
            t = std::min(t, (W - C.x) / D.x);
        if (D.x < 0)
            t = std::min(t, -C.x / D.x);
        if (D.y > 0)
            t = std::min(t, (H - C.y) / D.y);
        if (D.y < 0)
            t = std::min(t, -C.y / D.y);
        return C + D * t;
    }

    // A band across the door from edge to edge, nearly along the edges'
    // directions, each square end on its edge or a hair from it.
    void AddEdgeBand()
    {
        const bool across = FRng() % 2;
        const double a = Tilt() + (across ? 0 : Pi / 2);
        const T2DPoint d{std::cos(a), std::sin(a)};
        // Through a point well inside, or near an edge it runs along.
        T2DPoint c{Uniform(0.1, 0.9) * W, Uniform(0.1, 0.9) * H};
        const double half = Half();
        if (FRng() % 3 == 0) {
            const double off = half + Overrun();
            if (across)
                c.y = FRng() % 2 ? off : H - off;
            else
                c.x = FRng() % 2 ? off : W - off;
        }
        const T2DPoint p = Exit(c, d * -1.0), q = Exit(c, d);
        AddBand(p - d * Overrun(), q + d * Overrun(), half);
    }

    // Bands from one point, inside the door or on its edge, to the edges, at
    // angles near each other or to the edges.
    void AddFan()
    {
        T2DPoint c{Uniform(0.05, 0.95) * W, Uniform(0.05, 0.95) * H};
        switch (FRng() % 3) {
        case 0:
            c.x = 0;
            break;
        case 1:
            c.y = H;
            break;
        default:
            break;
        }
        const int n = 2 + int(FRng() % 4);
        double a = Uniform(0, 2 * Pi);
        const double step = FRng() % 2 ? Uniform(1e-4, 0.02) : Uniform(0.2, 1.5);
        for (int i = 0; i < n; ++i, a += step * Uniform(0.5, 1.5)) {
            const double b = FRng() % 3 == 0 ? std::round(a / (Pi / 2)) * (Pi / 2) + Tilt() : a;
            const T2DPoint d{std::cos(b), std::sin(b)};
            const T2DPoint q = Exit(c, d);
            if (Distance2D(c, q) < 1)
                continue;
            AddBand(c, q + d * Overrun(), Half());
        }
    }

    // Four rays from one point to the edges; the sectors between the first
    // and second and between the third and fourth are strips, reaching a
    // hair beyond the door, so that the two fields left touch at the point.
    void AddCornerSectors()
    {
        const T2DPoint c{Uniform(0.1, 0.9) * W, Uniform(0.1, 0.9) * H};
        double a = Uniform(0, 2 * Pi);
        std::vector<double> angles;
        for (int i = 0; i < 4; ++i, a += Uniform(0.2, 2 * Pi / 4 - 0.05))
            angles.push_back(FRng() % 3 == 0 ? std::round(a / (Pi / 2)) * (Pi / 2) + Tilt() : a);
        const T2DPoint mid{W / 2, H / 2};
        for (int s = 0; s < 4; s += 2) {
            TPoly p{c};
            // The rays' exits and the door's corners between them, pushed out.
            const double from = angles[size_t(s)], to = angles[size_t(s + 1)];
            for (int k = 0; k <= 16; ++k) {
                const double b = from + (to - from) * k / 16;
                const T2DPoint q = Exit(c, {std::cos(b), std::sin(b)});
                const double out = k == 0 || k == 16 ? Overrun() : 40;
                p.push_back(q + (q - mid) / Distance2D(q, mid) * out);
            }
            Strips.push_back(p);
        }
    }
};

} // namespace

// Layouts that lost fields, or most of the door: the band's square end
// crossing the door's left edge a few tolerances either side of it.
TEST(CuttingFieldsArea, BandEndsAcrossTheDoorEdge)
{
    struct TCase
    {
        const char *Name;
        double W, H;
        std::vector<TPoly> Strips;
        std::vector<double> Fields;
    };
    const TCase cases[] = {
        {"a nearly horizontal band whose end crosses the left edge 0.0046 either side",
         439,
         305,
         {{{466.25112200115058, 83.661227438377551},
           {0.0045892858968800566, 83.935766903066636},
           {-0.0045892858968800566, 68.347926812516661},
           {466.24194342935681, 68.073387347827577}}},
         {29948, 97104}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(CheckFields(c.W, c.H, c.Strips, 1), "");
        std::vector<T2DElemList> lists(c.Strips.size());
        std::vector<const T2DElemList *> strips;
        for (size_t i = 0; i < c.Strips.size(); ++i) {
            for (size_t k = 0; k < c.Strips[i].size(); ++k)
                lists[i].AddLine(c.Strips[i][k], c.Strips[i][(k + 1) % c.Strips[i].size()]);
            strips.push_back(&lists[i]);
        }
        TContoursList fields;
        TFurnDoorCutting::CuttingFields(c.W, c.H, strips, fields);
        std::vector<double> areas;
        for (int i = 0; i < fields.Count(); ++i) {
            TPoly p;
            ASSERT_TRUE(ContourPolygon(*fields.Contour(i), p));
            areas.push_back(std::round(PolygonArea(p)));
        }
        std::sort(areas.begin(), areas.end());
        EXPECT_EQ(areas, c.Fields);
    }
}

// Generated layouts, seeds 1-250 and a few beyond that once lost fields
// (TV_CUTTING_SEEDS=first-last sweeps others instead, of one kind alone with
// TV_CUTTING_FAMILY=bands, fans or sectors): the fields are the door less its
// strips.
TEST(CuttingFieldsArea, GeneratedLayouts)
{
    struct TSeed
    {
        int Family;
        uint64_t Seed;
    };
    uint64_t first = 1, last = 250;
    int family = -1;
    // Strips nearly meeting: corners a few tolerances apart (17025), wedges
    // between lines diverging by a hair (253, 2281, 6907), a sector between
    // two rays nearly on one line (13249, 18529; of sectors alone, 2094 and
    // 5849, the rays 5e-6 rad apart).
    std::vector<TSeed> seeds{{-1, 253}, {-1, 2281}, {-1, 6907}, {-1, 13249},
                             {-1, 17025}, {-1, 18529}, {2, 2094}, {2, 5849}};
    if (const char *range = std::getenv("TV_CUTTING_SEEDS")) {
        std::sscanf(range, "%lu-%lu", &first, &last);
        seeds.clear();
        const std::string kind = std::getenv("TV_CUTTING_FAMILY") ? std::getenv("TV_CUTTING_FAMILY") : "";
        family = kind == "bands" ? 0 : kind == "fans" ? 1 : kind == "sectors" ? 2 : -1;
    }
    for (uint64_t seed = first; seed <= last; ++seed)
        seeds.push_back({family, seed});
    int failed = 0;
    for (const TSeed &s : seeds) {
        TLayouts layouts(s.Seed, s.Family);
        layouts.Next();
        const std::string failure = CheckFields(layouts.W, layouts.H, layouts.Strips, s.Seed, s.Seed % 4 == 0);
        if (!failure.empty() && ++failed <= 5)
            ADD_FAILURE() << "seed " << s.Seed << " of kind " << s.Family << ": " << failure << "\n"
                          << Describe(layouts.W, layouts.H, layouts.Strips);
    }
    EXPECT_EQ(failed, 0) << "of " << seeds.size() << " layouts";
}
