// Offsets of irregular regions (IrregularOutlines.h) against an independent
// reference: Clipper run at fine precision (1 unit = 1e-6 mm where the
// coordinates allow, arcs flattened within far less than the checks allow)
// gives the area and the number of outer contours and holes of each offset
// (ours counted joined where parts meet at a point or along a stretch of no
// width, which the reference's polygons run through), and points sampled on
// our result must lie at the distance from the source: with round joints
// exactly (within the tolerance), with sharp ones at least, and exactly where
// the nearest source point is not a corner.
//
// The round reference is Clipper's own round offset. The sharp one is built
// from the definition, as the union of the source (or, shrinking, what is
// left of it) with the band beside every edge on the offset side and the
// mitre of every corner that turns away from that side (a half-disc where
// the edges double straight back, which the offset rounds); edges shorter
// than the tolerance count as points, as they do in the offset.
//
// The seeds are listed in corpus/irregular/seeds.list (ranges "first-last"
// or single seeds, # comments; "known Seed Joint" lines name the offsets
// still known to differ, run and counted but not failed);
// TV_IRREGULAR_SEEDS=first-last runs others and prints the failing offsets
// instead of stopping at the first seed; TV_IRREGULAR_DUMP=folder draws each
// failing one there (SVG).
#include "IrregularOutlines.h"
#include "PublishedCases.h"

#include "geometry/ContourOffset2d.h"
#include "geometry/GeomAlgorithm2d.h"

#include "ContourChecks2d.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef TV_HAVE_CLIPPER
#include <clipper.hpp>

#include "ClipperAnswers.h"
#endif

extern const char ContourCorpusDir[];

namespace {

// What a region's offset is measured by: its area, and its outer contours
// and holes (those of some width: thinner than the tolerance they are the
// rounding of a touch, not a part of the region).
struct TRegionMeasure
{
    double Area = 0;
    int Outers = 0, Holes = 0;
    std::vector<std::vector<T2DPoint>> Polygons;   // the reference's, for a picture of a failure
};

// Points along a contour: each element's start, and points on its arcs no
// farther than Tol from them.
std::vector<T2DPoint> Flatten(const T2DElemList &L, double Tol)
{
    std::vector<T2DPoint> pts;
    for (const T2DElement *e : L) {
        pts.push_back(StartOf(*e));
        if (!e->IsArc())
            continue;
        const T2DArc &a = e->AsArc();
        const double r = a.ArcRadius(), sweep = a.ArcAngle();
        const double step = 2 * std::acos(std::max(-1.0, 1 - Tol / r));
        const int n = std::clamp(int(std::ceil(sweep / std::max(step, 1e-9))), 1, 20000);
        const double a0 = std::atan2(a.Pos1.y - a.Center.y, a.Pos1.x - a.Center.x), s = a.ArcDir ? 1 : -1;
        for (int k = 1; k < n; ++k)
            pts.push_back(PolarPoint2D(a.Center, r, a0 + s * sweep * k / n));
    }
    return pts;
}

// Our result's loops: runs of elements, each closing on its first.
bool SplitLoops(const T2DElemList &Out, std::vector<std::unique_ptr<T2DElemList>> &Loops)
{
    for (int k = 0; k < Out.Count();) {
        Loops.push_back(std::make_unique<T2DElemList>());
        T2DElemList &l = *Loops.back();
        l.SetOwnsObjects(false);
        const T2DElement *first = Out.Objects(k);
        l.Add(Out.Objects(k++));
        if (first->IsCircle())
            continue;
        while (!IsEqualPoints2D(EndOf(*l.Last()), StartOf(*first))) {
            if (k == Out.Count() || !IsEqualPoints2D(EndOf(*l.Last()), StartOf(*Out.Objects(k))))
                return false;
            l.Add(Out.Objects(k++));
        }
    }
    return true;
}

TRegionMeasure MeasureOurs(const std::vector<std::unique_ptr<T2DElemList>> &Loops)
{
    TRegionMeasure m;
    for (const auto &lp : Loops) {
        const T2DElemList &l = *lp;
        const double a = SignedArea(l);
        m.Area += a;
        if (std::abs(a) > GeomAccuracy * l.ObjLength())
            ++(a > 0 ? m.Outers : m.Holes);
    }
    return m;
}

#ifdef TV_HAVE_CLIPPER
namespace cl = ClipperLib;

// Our outer contours (Sign 1) or holes (-1), those that meet counted as one.
// Ours are simple loops, apart where parts of the offset touch at a point or
// along a stretch of no width (a channel exactly twice the distance wide,
// where the offsets of its two sides run along each other); the reference's
// polygon runs through such a meeting and is one. Two loops meet where their
// nearest vertices are one point, or where every point between them lies at
// the distance from the source (TolD), as the offsets along such a stretch do.
int JoinedLoops(const std::vector<std::unique_ptr<T2DElemList>> &Loops, int Sign, const TIrregularCase &C, double D,
                double TolD)
{
    std::vector<const T2DElemList *> counted;
    for (const auto &l : Loops) {
        const double a = SignedArea(*l);
        if (std::abs(a) > GeomAccuracy * l->ObjLength() && (a > 0) == (Sign > 0))
            counted.push_back(l.get());
    }
    std::vector<size_t> group(counted.size());
    for (size_t i = 0; i < group.size(); ++i)
        group[i] = i;
    const auto root = [&](size_t i) {
        while (group[i] != i)
            i = group[i];
        return i;
    };
    const auto fromSource = [&](const T2DPoint &P) {
        double near = GeomInfinity;
        for (const auto &c : C.Contours)
            for (const T2DElement *s : *c)
                near = std::min(near, s->DistanceToPoint(P));
        return near;
    };
    for (size_t i = 0; i < counted.size(); ++i)
        for (size_t j = i + 1; j < counted.size(); ++j) {
            double best = GeomInfinity;
            T2DPoint a, b;
            for (const T2DElement *e : *counted[i])
                for (const T2DElement *f : *counted[j])
                    if (const double g = Distance2D(StartOf(*e), StartOf(*f)); g < best) {
                        best = g;
                        a = StartOf(*e);
                        b = StartOf(*f);
                    }
            bool meet = IsEqualPoints2D(a, b);
            for (int k = 0; k <= 16 && !meet; ++k)
                if (!(std::abs(fromSource(AddScaled2D(a, Sub2D(b, a), k / 16.0)) - D) < TolD))
                    break;
                else
                    meet = k == 16;
            if (meet)
                group[root(j)] = root(i);
        }
    int groups = 0;
    for (size_t i = 0; i < group.size(); ++i)
        groups += root(i) == i;
    return groups;
}

struct TReference
{
    double Scale = 1e6;   // Clipper units per mm
    double Tol = 1e-6;    // flattening, mm
    cl::Paths Source;     // the source's contours as polygons

    cl::IntPoint Int(const T2DPoint &P) const { return cl::IntPoint(cl::cInt(std::llround(P.x * Scale)), cl::cInt(std::llround(P.y * Scale))); }
};

cl::Path Oriented(cl::Path P)
{
    if (!cl::Orientation(P))
        std::reverse(P.begin(), P.end());
    return P;
}

// Outer polygons run counter-clockwise in Clipper's output, holes
// clockwise.
TRegionMeasure MeasurePaths(const cl::Paths &Paths, double Scale)
{
    TRegionMeasure m;
    for (const cl::Path &path : Paths) {
        const double a = cl::Area(path) / Scale / Scale;
        double per = 0;
        for (size_t k = 0; k < path.size(); ++k) {
            const cl::IntPoint &p = path[k], &q = path[(k + 1) % path.size()];
            per += std::hypot(double(p.X - q.X), double(p.Y - q.Y)) / Scale;
        }
        m.Area += a;
        if (std::abs(a) > GeomAccuracy * per)
            ++(a > 0 ? m.Outers : m.Holes);
        m.Polygons.emplace_back();
        for (const cl::IntPoint &p : path)
            m.Polygons.back().push_back(T2DPoint{double(p.X) / Scale, double(p.Y) / Scale});
    }
    return m;
}

// The sharp offset by its definition (see the top of the file).
TRegionMeasure SharpReference(const std::vector<std::vector<T2DPoint>> &Polys, double Dist, double Tol, double &Extent)
{
    const double d = std::abs(Dist), side = Dist > 0 ? 1 : -1;   // the offset side: left for a positive Dist
    std::vector<std::vector<T2DPoint>> parts;
    std::vector<std::vector<T2DPoint>> src;
    for (const auto &poly : Polys) {
        // Edges shorter than the tolerance are points.
        std::vector<T2DPoint> p;
        for (const T2DPoint &v : poly)
            if (p.empty() || Distance2D(p.back(), v) >= GeomAccuracy)
                p.push_back(v);
        while (p.size() > 1 && Distance2D(p.back(), p.front()) < GeomAccuracy)
            p.pop_back();
        if (p.size() < 2)
            continue;
        src.push_back(p);
        const size_t n = p.size();
        const auto normal = [&](size_t k) {
            const T2DPoint t = Sub2D(p[(k + 1) % n], p[k]);
            const double len = Length2D(t);
            return T2DPoint{-t.y / len * side, t.x / len * side};
        };
        for (size_t k = 0; k < n; ++k) {
            const T2DPoint a = p[k], b = p[(k + 1) % n], nk = normal(k);
            parts.push_back({a, b, AddScaled2D(b, nk, d), AddScaled2D(a, nk, d)});
            // The corner at b, to the next edge. Edges that turn back whose
            // directions (as long as the edges) cross by no more than the
            // tolerance are parallel, as the offset takes them, and rounded.
            const T2DPoint c = p[(k + 2) % n], n2 = normal((k + 1) % n);
            const T2DPoint e1 = Sub2D(b, a), e2 = Sub2D(c, b);
            const bool back = Dot2D(e1, e2) < 0 && !(std::abs(Cross2D(e1, e2)) > GeomAccuracy);
            const double turn = Cross2D(e1, e2) / Length2D(e1) / Length2D(e2);
            if (!back && turn * side >= -1e-15)
                continue;   // towards the offset side or straight on: the bands overlap
            const T2DPoint o1 = AddScaled2D(b, nk, d), o2 = AddScaled2D(b, n2, d);
            // The mitre point: b + d (n1 + n2) / (1 + n1 . n2).
            const double cosine = 1 + Dot2D(nk, n2);
            if (!back && cosine > 1e-300) {
                parts.push_back({b, o1, AddScaled2D(b, Add2D(nk, n2), d / cosine), o2});
                continue;
            }
            // Straight back: a disc round the corner.
            std::vector<T2DPoint> disc;
            const int m = std::clamp(int(std::ceil(Pi / std::acos(std::max(-1.0, 1 - Tol / d)))), 8, 20000);
            for (int i = 0; i < m; ++i)
                disc.push_back(PolarPoint2D(b, d, 2 * Pi * i / m));
            parts.push_back(disc);
        }
    }
    Extent = 0;
    for (const auto &part : parts)
        for (const T2DPoint &v : part)
            Extent = std::max({Extent, std::abs(v.x), std::abs(v.y)});
    const double scale = std::min(1e6, 1e17 / std::max(Extent, 1.0));
    const auto toPath = [&](const std::vector<T2DPoint> &P) {
        cl::Path path;
        for (const T2DPoint &v : P)
            path.emplace_back(cl::cInt(std::llround(v.x * scale)), cl::cInt(std::llround(v.y * scale)));
        return path;
    };
    cl::Clipper c;
    for (const auto &p : src)
        c.AddPath(toPath(p), cl::ptSubject, true);
    for (const auto &part : parts)
        c.AddPath(Oriented(toPath(part)), cl::ptClip, true);
    cl::Paths out;
    c.Execute(Dist < 0 ? cl::ctUnion : cl::ctDifference, out, cl::pftNonZero, cl::pftNonZero);
    return MeasurePaths(out, scale);
}

TRegionMeasure RoundReference(const std::vector<std::vector<T2DPoint>> &Polys, double Dist, double Tol, double &Extent)
{
    Extent = 0;
    for (const auto &p : Polys)
        for (const T2DPoint &v : p)
            Extent = std::max({Extent, std::abs(v.x) + std::abs(Dist), std::abs(v.y) + std::abs(Dist)});
    const double scale = std::min(1e6, 1e17 / std::max(Extent, 1.0));
    cl::Paths paths;
    for (const auto &p : Polys) {
        cl::Path path;
        for (const T2DPoint &v : p)
            path.emplace_back(cl::cInt(std::llround(v.x * scale)), cl::cInt(std::llround(v.y * scale)));
        paths.push_back(path);
    }
    cl::ClipperOffset co(2.0, Tol * scale);
    co.AddPaths(paths, cl::jtRound, cl::etClosedPolygon);
    cl::Paths out;
    co.Execute(out, -Dist * scale);
    return MeasurePaths(out, scale);
}
#endif

// The seeds of the data file (or of TV_IRREGULAR_SEEDS), and its known
// failures: "known Seed Joint" lines, whose offsets are run and reported
// but not failed.
std::vector<uint64_t> Seeds(bool &Sweep, std::set<std::pair<uint64_t, int>> &Known)
{
    std::vector<uint64_t> seeds;
    std::string text;
    const char *range = std::getenv("TV_IRREGULAR_SEEDS");
    Sweep = range != nullptr;
    if (range)
        text = range;
    else {
        std::ifstream in(std::string(ContourCorpusDir) + "/irregular/seeds.list");
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string w;
        if (line.rfind("known", 0) == 0) {
            unsigned long long seed = 0;
            int joint = 0;
            words >> w >> seed >> joint;
            Known.insert({seed, joint});
            continue;
        }
        while (words >> w) {
            unsigned long long a = 0, b = 0;
            if (std::sscanf(w.c_str(), "%llu-%llu", &a, &b) == 2)
                for (unsigned long long s = a; s <= b; ++s)
                    seeds.push_back(s);
            else if (std::sscanf(w.c_str(), "%llu", &a) == 1)
                seeds.push_back(a);
        }
    }
    return seeds;
}

// Checks one offset; the failures go to gtest with the case named.
double OursMs = 0, RefMs = 0;

#ifdef TV_HAVE_CLIPPER
// The reference's answers kept in the corpus (ClipperAnswers.h).
TClipperAnswers &OffsetAnswers()
{
    static TClipperAnswers answers(ContourCorpusDir, "offsets.ref",
                                   "# The reference offsets of the irregular outlines (test_irregularoffset.cpp):\n"
                                   "# key area outers holes extent\n");
    return answers;
}
#endif

// How far a point of an offset of Contours by Dist may lie off the
// distance: the tolerance, and the rounding of coordinates far from the
// origin.
double DistanceTolerance(const std::vector<std::unique_ptr<T2DElemList>> &Contours, double Dist)
{
    double ext = 0;
    for (const auto &c : Contours) {
        T2DPoint mn, mx;
        c->Gabarits(mn, mx);
        ext = std::max({ext, std::abs(mn.x), std::abs(mn.y), std::abs(mx.x), std::abs(mx.y)});
    }
    return 2 * GeomAccuracy + 1e-9 * (ext + std::abs(Dist));
}

// Points sampled on an offset Out of Contours by Dist lie at the distance
// from the source: with round joints exactly, with sharp ones at least, and
// beyond it only on the offset of an element's line or circle (a mitre's
// sides).
void CheckKeepsDistance(const std::vector<std::unique_ptr<T2DElemList>> &Contours, const T2DElemList &Out,
                        double Dist, uint8_t Joint)
{
    const double d = std::abs(Dist), tolD = DistanceTolerance(Contours, Dist);
    const int every = std::max(1, Out.Count() / 150);
    for (int k = 0; k < Out.Count(); k += every) {
        const T2DElement &e = *Out.Objects(k);
        for (const double t : {0.25, 0.5, 0.75}) {
            T2DPoint p;
            if (e.IsCircle()) {
                p = PolarPoint2D(e.AsCircle().Center, e.AsCircle().CirRadius, 2 * Pi * t);
            } else if (!e.PointOn(t, p)) {
                continue;
            }
            double near = GeomInfinity;
            bool extended = false;
            for (const auto &c : Contours)
                for (const T2DElement *s : *c) {
                    near = std::min(near, s->DistanceToPoint(p));
                    double off = GeomInfinity;
                    if (s->IsLine()) {
                        const T2DLine &l = s->AsLine();
                        off = std::abs(Cross2D(Sub2D(l.Pos2, l.Pos1), Sub2D(p, l.Pos1))) / Distance2D(l.Pos1, l.Pos2);
                    } else if (s->IsArc())
                        off = std::abs(Distance2D(p, s->AsArc().Center) - s->AsArc().ArcRadius());
                    extended = extended || std::abs(off - d) < tolD;
                }
            EXPECT_GT(near, d - tolD) << "too near the source at (" << p.x << ", " << p.y << ")";
            if (Joint == 0) {
                EXPECT_LT(near, d + tolD) << "too far from the source at (" << p.x << ", " << p.y << ")";
            } else {
                EXPECT_TRUE(near < d + tolD || extended)
                    << "off every element's offset at (" << p.x << ", " << p.y << "), " << near << " from the source";
            }
        }
    }
}

void CheckRegionOffset(const TIrregularCase &C, const T2DElemList &Src, double Dist, uint8_t Joint)
{
    const ::testing::TestResult &result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    const int partsBefore = result.total_part_count();
    T2DElemList out;
    auto t0 = std::chrono::steady_clock::now();
    EquidistantRegion(Src, out, Dist, Joint);
    OursMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::vector<std::unique_ptr<T2DElemList>> loops;
    ASSERT_TRUE(SplitLoops(out, loops)) << "the result does not fall into closed loops";
    const TRegionMeasure ours = MeasureOurs(loops);

    CheckKeepsDistance(C.Contours, out, Dist, Joint);
#ifdef TV_HAVE_CLIPPER
    double srcLength = 0;
    for (const auto &c : C.Contours)
        srcLength += c->ObjLength();
    const double d = std::abs(Dist), tolD = DistanceTolerance(C.Contours, Dist);
    // Flattened within a millionth of the shape's size (0.2 um on a shape of
    // 200 mm), which the area's tolerance allows for on top of ours.
    const double tol = 1e-6 * C.Size;
    std::vector<std::vector<T2DPoint>> polys;
    for (const auto &c : C.Contours)
        polys.push_back(Flatten(*c, tol));
    double refExt = 0;
    t0 = std::chrono::steady_clock::now();
    const auto live = [&] {
        return Joint == 0 ? RoundReference(polys, Dist, tol, refExt) : SharpReference(polys, Dist, tol, refExt);
    };
    TRegionMeasure ref;
    if (std::getenv("TV_IRREGULAR_DUMP")) {
        ref = live();   // the picture of a failure needs the reference's polygons
    } else {
        TClipperAnswerKey key;
        key.Add(polys);
        key.Add(Dist);
        key.Add(double(Joint));
        key.Add(tol);
        static bool liveChecked = false;
        if (!liveChecked && OffsetAnswers().Has(key.H)) {
            // Once a run: the file still holds what the reference answers.
            liveChecked = true;
            const TClipperAnswers::TAnswer kept = OffsetAnswers().Get(key.H, nullptr);
            const TRegionMeasure m = live();
            EXPECT_EQ(m.Area, kept[0]);
            EXPECT_EQ(double(m.Outers), kept[1]);
            EXPECT_EQ(double(m.Holes), kept[2]);
        }
        const TClipperAnswers::TAnswer a = OffsetAnswers().Get(key.H, [&] {
            const TRegionMeasure m = live();
            return TClipperAnswers::TAnswer{m.Area, double(m.Outers), double(m.Holes), refExt};
        });
        ref.Area = a[0];
        ref.Outers = int(a[1]);
        ref.Holes = int(a[2]);
        refExt = a[3];
    }
    const double refMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    RefMs += refMs;
    if (std::getenv("TV_IRREGULAR_TIMES"))
        std::printf("  dist %g joint %d: reference %.0f ms\n", Dist, Joint, refMs);
    double outLength = 0;
    for (const auto &l : loops)
        outLength += l->ObjLength();
    const double tolA = (2 * GeomAccuracy + 2 * tol) * (srcLength + outLength) + 1e-12 * refExt * refExt;
    EXPECT_NEAR(ours.Area, ref.Area, tolA) << "area";
    // Ours apart where the reference's polygon runs through a meeting of
    // parts (see JoinedLoops).
    const int outers = ours.Outers == ref.Outers ? ours.Outers : JoinedLoops(loops, 1, C, d, tolD);
    const int holes = ours.Holes == ref.Holes ? ours.Holes : JoinedLoops(loops, -1, C, d, tolD);
    EXPECT_EQ(outers, ref.Outers) << "outer contours (" << ours.Outers << " apart)";
    EXPECT_EQ(holes, ref.Holes) << "holes (" << ours.Holes << " apart)";
    if (const char *dump = std::getenv("TV_IRREGULAR_DUMP"); dump && result.total_part_count() != partsBefore) {
        // A picture: the source black, ours blue, the reference red.
        T2DPoint mn{GeomInfinity, GeomInfinity}, mx{-GeomInfinity, -GeomInfinity};
        std::vector<std::pair<const char *, std::vector<std::vector<T2DPoint>>>> sets;
        sets.push_back({"red", ref.Polygons});
        sets.push_back({"black", polys});
        sets.emplace_back("blue", std::vector<std::vector<T2DPoint>>{});
        for (const auto &l : loops)
            sets.back().second.push_back(Flatten(*l, tol));
        for (const auto &[colour, set] : sets)
            for (const auto &p : set)
                for (const T2DPoint &v : p) {
                    mn = Min2D(mn, v);
                    mx = Max2D(mx, v);
                }
        const double w = std::max(mx.x - mn.x, mx.y - mn.y) * 1.05, k = 1000 / w;
        // (The published cases go by their file's name.)
        const std::string name = C.Seed ? "seed" + std::to_string(C.Seed) : C.Kind;
        std::ofstream f(std::string(dump) + "/" + name + "_" + std::to_string(Joint) + "_" + std::to_string(Dist) +
                        ".svg");
        f << "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='1000'><rect width='1000' height='1000' fill='white'/>";
        for (const auto &[colour, set] : sets)
            for (const auto &p : set) {
                f << "<polygon fill='none' stroke='" << colour << "' stroke-width='" << (colour[0] == 'r' ? 3 : 1) << "' points='";
                for (const T2DPoint &v : p)
                    f << (v.x - mn.x) * k + 20 << ',' << 980 - (v.y - mn.y) * k << ' ';
                f << "'/>";
            }
        f << "</svg>";
    }
#endif
}

// The simple loops of a closed chain: where it passes a vertex again, the
// stretch since that vertex is a loop of its own (parts of an offset that
// touch at a point, which a trace may run through or take apart).
std::vector<double> LobeAreas(const T2DElemList &Loop)
{
    std::vector<double> areas;
    std::vector<const T2DElement *> chain;
    T2DElemList lobe;
    lobe.SetOwnsObjects(false);
    for (const T2DElement *e : Loop) {
        chain.push_back(e);
        for (size_t k = 0; k + 1 < chain.size(); ++k)
            if (IsEqualPoints2D(StartOf(*chain[k]), EndOf(*e))) {
                lobe.Clear();
                for (size_t m = k; m < chain.size(); ++m)
                    lobe.Add(const_cast<T2DElement *>(chain[m]));
                areas.push_back(SignedArea(lobe));
                chain.resize(k);
                break;
            }
    }
    return areas;
}

// The traced offset of one closed contour about a point beside its first
// element, and the same contour's offset as a region (of its reverse, offset
// the other way, where it runs clockwise).
void TracedAndRegion(const T2DElemList &Src, double Dist, uint8_t Joint, T2DElemList &Traced, T2DElemList &Region)
{
    T2DPoint ref;
    OffsetMidPoint(*Src.First(), ref, Dist);
    EquidistantContour(Src, Traced, ref, Dist, Joint, 0);
    if (SignedArea(Src) > 0)
        EquidistantRegion(Src, Region, Dist, Joint);
    else {
        T2DElemList reversed;
        reversed.AddList(Src, true);
        reversed.InvertDirection();
        EquidistantRegion(reversed, Region, -Dist, Joint);
    }
}

// Whether the ends and the middle of every piece of A lie within Tol of B.
bool PiecesWithin(const T2DElemList &A, const T2DElemList &B, double Tol)
{
    for (const T2DElement *e : A) {
        T2DPoint mid = StartOf(*e);
        e->PointOn(0.5, mid);
        for (const T2DPoint &p : {StartOf(*e), EndOf(*e), mid}) {
            double near = GeomInfinity;
            for (const T2DElement *f : B)
                near = std::min(near, f->DistanceToPoint(p));
            if (!(near <= Tol))
                return false;
        }
    }
    return true;
}

// The traced offset of one closed contour about a point (EquidistantContour)
// is a loop of the same contour's offset as a region (EquidistantRegion):
// its area within a micrometre's band of one of the region's loops, or of
// a part of one that touches the rest at a point, or its pieces within a few
// tolerances of one loop's and the loop's of its own; and it runs as the
// source does wherever the region has such a loop. A clockwise contour bounds
// no region alone: the region of its reverse, offset the other way, stands in.
void CheckTracedAgainstRegion(const T2DElemList &Src, double Dist, uint8_t Joint)
{
    T2DElemList traced, region;
    TracedAndRegion(Src, Dist, Joint, traced, region);
    const double sign = SignedArea(Src) > 0 ? 1 : -1;
    // Areas measured about a point of the source: far from the origin the
    // products of the coordinates leave too few digits for a small loop's
    // area (a shape of a few millimetres 1e6 from the origin), and the sum
    // would depend on where a loop starts.
    const T2DPoint origin = StartOf(*Src.First());
    traced.Move(T2DPoint{-origin.x, -origin.y});
    region.Move(T2DPoint{-origin.x, -origin.y});
    std::vector<std::unique_ptr<T2DElemList>> loops, tracedLoops;
    ASSERT_TRUE(SplitLoops(region, loops)) << "the region does not fall into closed loops";
    ASSERT_TRUE(SplitLoops(traced, tracedLoops)) << "the traced contour is not closed";
    if (loops.empty()) {
        EXPECT_TRUE(tracedLoops.empty()) << "traced where the region vanishes";
        return;
    }
    ASSERT_EQ(tracedLoops.size(), 1u) << "one traced contour";
    const double area = SignedArea(traced);
    // Both are made of the same pieces: within a band of the reference's
    // grid (1e-6 mm) along both outlines.
    const double tolA = 1e-6 * (Src.ObjLength() + traced.ObjLength());
    bool found = false, sameWay = false;
    for (const auto &l : loops) {
        std::vector<double> areas = LobeAreas(*l);
        areas.push_back(SignedArea(*l));
        for (double a : areas) {
            a *= sign;   // the stand-in region runs the other way
            found = found || std::abs(a - area) <= tolA;
            sameWay = sameWay || (a > 0) == (sign > 0);
        }
    }
    if (!found) {
        // Where pieces lie within the tolerance of each other (caps of edges
        // a few tolerances long, distances below the tolerance) the two may
        // take different ones, and snap their ends into vertices at points
        // up to a few tolerances apart: the same loop runs within that of the
        // region's, both ways, the same way round.
        const double tolH = 4 * GeomAccuracy + 1e-9 * std::abs(origin.x) + 1e-9 * std::abs(origin.y);
        for (const auto &l : loops)
            found = found || ((SignedArea(*l) * sign > 0) == (area > 0) && PiecesWithin(traced, *l, tolH) &&
                              PiecesWithin(*l, traced, tolH));
    }
    EXPECT_TRUE(found) << "traced area " << area << " is no loop of the region's";
    if (sameWay) {
        EXPECT_EQ(area > 0, sign > 0) << "the traced contour runs against its source (area " << area << ")";
    }
}

// Whether Check fails; its failures are caught, not reported (a known
// failure is run and counted).
bool FailsCaught(const std::function<void()> &Check)
{
    ::testing::TestPartResultArray caught;
    {
        const ::testing::ScopedFakeTestPartResultReporter catcher(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &caught);
        Check();
    }
    return caught.size() > 0;
}

TEST(IrregularOffsets, AgreeWithClipperAndKeepTheDistance)
{
    bool sweep = false;
    std::set<std::pair<uint64_t, int>> known;
    const std::vector<uint64_t> seeds = Seeds(sweep, known);
    int knownFail = 0, knownHold = 0;
    ASSERT_FALSE(seeds.empty());
    const ::testing::TestResult &result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0, runs = 0;
    for (const uint64_t seed : seeds) {
        const TIrregularCase c = MakeIrregularCase(seed);
        T2DElemList src;
        c.AllInto(src);
        for (const double dist : c.Dists)
            for (const uint8_t joint : {0, 1}) {
                const std::string what = "seed " + std::to_string(seed) + " (" + c.Kind + ", size " +
                                         std::to_string(c.Size) + ") dist " + std::to_string(dist) + " joint " +
                                         std::to_string(joint);
                SCOPED_TRACE(what);
                if (!sweep && known.count({seed, int(joint)})) {
                    ++(FailsCaught([&] { CheckRegionOffset(c, src, dist, joint); }) ? knownFail : knownHold);
                    continue;
                }
                const int before = result.total_part_count();
                CheckRegionOffset(c, src, dist, joint);
                ++runs;
                if (result.total_part_count() != before) {
                    ++failed;
                    if (sweep) {
                        std::printf("FAILED %s\n", what.c_str());
                        std::fflush(stdout);
                    }
                }
            }
        if (sweep)
            std::printf("seed %llu %s %d elements: ours %.0f ms, reference %.0f ms\n", (unsigned long long)seed, c.Kind.c_str(), c.Elements(), OursMs, RefMs);
        OursMs = RefMs = 0;
        if (HasFailure() && !sweep)
            return;
    }
#ifdef TV_HAVE_CLIPPER
    if (!HasFailure())
        OffsetAnswers().WriteIfAsked();
#endif
    std::printf("%d of %d offsets failed; of the known failures %d still fail, %d hold\n", failed, runs, knownFail,
                knownHold);
}

// The published offset cases (corpus/published): each case's subjects
// offset as one region, by each distance with both joints, checked as the
// irregular outlines are (the reference's count of outer contours and holes,
// its area, the distance of points on the result). Their outlines of unit
// steps, offset by up to ten steps, are where sharp corners of edges much
// shorter than the distance meet and islands pinch off.
TEST(IrregularOffsets, PublishedCasesAsTheReference)
{
    for (const char *file : {"offset-case-1.txt", "offset-case-2.txt", "polygon-case-183.txt", "polygon-case-194.txt"}) {
        TPublishedCase pc;
        ASSERT_TRUE(ReadPublishedCase(std::string(ContourCorpusDir) + "/published/" + file, pc)) << file;
        TIrregularCase c;
        c.Kind = file;
        c.Contours = std::move(pc.Subjects);
        T2DElemList src;
        c.AllInto(src);
        T2DPoint mn, mx;
        src.Gabarits(mn, mx);
        c.Size = std::max(mx.x - mn.x, mx.y - mn.y) / 2;
        for (const uint8_t joint : {0, 1})
            for (const double dist : {-10.0, -5.0, -2.0, -1.0, 1.0, 2.0, 5.0, 10.0}) {
                SCOPED_TRACE(std::string(file) + " dist " + std::to_string(dist) + " joint " + std::to_string(joint));
                CheckRegionOffset(c, src, dist, joint);
                for (size_t k = 0; k < c.Contours.size(); ++k) {
                    SCOPED_TRACE("traced about contour " + std::to_string(k));
                    CheckTracedAgainstRegion(*c.Contours[k], dist, joint);
                }
            }
    }
#ifdef TV_HAVE_CLIPPER
    if (!HasFailure())
        OffsetAnswers().WriteIfAsked();
#endif
}

} // namespace

namespace {

// The offsets of TracedContourIsALoopOfTheRegion still known to differ:
// "Seed Joint" lines of corpus/open/traced-against-region.list (# comments).
std::set<std::pair<uint64_t, int>> TracedKnown()
{
    std::set<std::pair<uint64_t, int>> known;
    std::ifstream in(std::string(ContourCorpusDir) + "/open/traced-against-region.list");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        unsigned long long seed = 0;
        int joint = 0;
        if (words >> seed >> joint)
            known.insert({seed, joint});
    }
    return known;
}

// The traced offset of each contour of the generated outlines, about a point
// beside its first element, is one of the loops of that contour's offset as
// a region, by every distance of its case with both joints (see
// CheckTracedAgainstRegion); seeds 1-80. The offsets of the seeds and joints
// listed as known are run and counted, not failed. TV_TRACED_SEEDS=first-last
// runs other seeds and lists every offset that differs, with whether each of
// the two keeps the distance from the source (CheckKeepsDistance).
TEST(IrregularOffsets, TracedContourIsALoopOfTheRegion)
{
    unsigned long long first = 1, last = 80;
    const char *range = std::getenv("TV_TRACED_SEEDS");
    const bool sweep = range && std::sscanf(range, "%llu-%llu", &first, &last) == 2;
    const std::set<std::pair<uint64_t, int>> known = TracedKnown();
    ASSERT_FALSE(known.empty()) << "corpus/open/traced-against-region.list";
    int runs = 0, differ = 0, knownFail = 0, knownHold = 0;
    std::set<unsigned long long> seeds;
    for (unsigned long long seed = first; seed <= last; ++seed) {
        const TIrregularCase c = MakeIrregularCase(seed);
        for (size_t k = 0; k < c.Contours.size(); ++k) {
            const T2DElemList &src = *c.Contours[k];
            std::vector<std::unique_ptr<T2DElemList>> alone;
            alone.push_back(std::make_unique<T2DElemList>());
            alone.back()->AddList(src, true);
            for (const double dist : c.Dists)
                for (const uint8_t joint : {0, 1}) {
                    const std::string what = "seed " + std::to_string(seed) + " (" + c.Kind + ") contour " +
                                             std::to_string(k) + " dist " + std::to_string(dist) + " joint " +
                                             std::to_string(joint);
                    SCOPED_TRACE(what);
                    ++runs;
                    if (!sweep) {
                        if (known.count({seed, int(joint)}))
                            ++(FailsCaught([&] { CheckTracedAgainstRegion(src, dist, joint); }) ? knownFail
                                                                                                : knownHold);
                        else
                            CheckTracedAgainstRegion(src, dist, joint);
                        continue;
                    }
                    if (!FailsCaught([&] { CheckTracedAgainstRegion(src, dist, joint); }))
                        continue;
                    ++differ;
                    seeds.insert(seed);
                    // Which of the two keeps the distance from the source.
                    T2DElemList traced, region;
                    TracedAndRegion(src, dist, joint, traced, region);
                    const bool tracedOff = FailsCaught([&] { CheckKeepsDistance(alone, traced, dist, joint); });
                    const bool regionOff = FailsCaught([&] { CheckKeepsDistance(alone, region, dist, joint); });
                    std::printf("DIFFER %s%s: traced %s (%d pieces), region %s (%d pieces)\n", what.c_str(),
                                known.count({seed, int(joint)}) ? " (known)" : "", tracedOff ? "off" : "keeps",
                                traced.Count(), regionOff ? "off" : "keeps", region.Count());
                }
        }
        if (HasFailure() && !sweep)
            return;
    }
    if (sweep)
        std::printf("%d of %d traced offsets differ, in %zu seeds\n", differ, runs, seeds.size());
    else
        std::printf("%d traced offsets; of the known %d still differ, %d agree\n", runs, knownFail, knownHold);
}

// The bits of a list: each element's kind and the points that define it (an
// arc's direction, a circle's radius), to compare results bit for bit.
std::string IrregularBitsOf(const T2DElemList &L)
{
    std::string bits;
    const auto put = [&](const auto &V) { bits.append(reinterpret_cast<const char *>(&V), sizeof V); };
    for (const T2DElement *e : L) {
        put(e->ElType());
        if (e->IsLine()) {
            put(e->AsLine().Pos1);
            put(e->AsLine().Pos2);
        } else if (e->IsArc()) {
            put(e->AsArc().Pos1);
            put(e->AsArc().Pos2);
            put(e->AsArc().Center);
            put(e->AsArc().ArcDir);
        } else if (e->IsCircle()) {
            put(static_cast<const T2DCircle *>(e)->Center);
            put(static_cast<const T2DCircle *>(e)->CirRadius);
        }
    }
    return bits;
}

// Every offset of a case, as bits, each named: the traced contour and the
// region of each contour (as TracedContourIsALoopOfTheRegion makes them) and
// the region of all the contours together, by every distance of the case
// with both joints.
std::vector<std::pair<std::string, std::string>> IrregularOffsetBits(const TIrregularCase &C)
{
    std::vector<std::pair<std::string, std::string>> out;
    T2DElemList all;
    C.AllInto(all);
    for (const double dist : C.Dists)
        for (const uint8_t joint : {0, 1}) {
            const std::string what = "seed " + std::to_string(C.Seed) + " dist " + std::to_string(dist) +
                                     " joint " + std::to_string(joint);
            for (size_t k = 0; k < C.Contours.size(); ++k) {
                T2DElemList traced, region;
                TracedAndRegion(*C.Contours[k], dist, joint, traced, region);
                out.emplace_back(what + " contour " + std::to_string(k) + " traced", IrregularBitsOf(traced));
                out.emplace_back(what + " contour " + std::to_string(k) + " region", IrregularBitsOf(region));
            }
            T2DElemList whole;
            EquidistantRegion(all, whole, dist, joint);
            out.emplace_back(what + " all contours", IrregularBitsOf(whole));
        }
    return out;
}

// An offset does not depend on what the thread did before: the scratch
// arrays, the cache of element blocks and the ray test's generator carry
// over from call to call. Seed 66's outline (pinched at its first vertex, a
// millimetre across 7e5 from the origin; its traced sharp offset is listed
// in corpus/open/traced-against-region.list) is offset, then the outlines
// of other seeds, with ray tests between, then seed 66's again, and on a
// thread of its own that starts with none of that state: the same contours
// bit for bit each time.
TEST(IrregularOffsets, OffsetsDoNotDependOnEarlierCalls)
{
    const TIrregularCase first = MakeIrregularCase(66);
    const auto before = IrregularOffsetBits(first);
    for (uint64_t seed = 60; seed <= 72; ++seed) {
        const TIrregularCase other = MakeIrregularCase(seed);
        (void)IrregularOffsetBits(other);
        for (int k = 0; k < int(seed); ++k)
            (void)other.Contours.front()->IsPointInside(T2DPoint{double(k), 0.5 * k});
    }
    const auto again = IrregularOffsetBits(first);
    std::vector<std::pair<std::string, std::string>> fresh;
    std::thread([&] { fresh = IrregularOffsetBits(first); }).join();
    ASSERT_EQ(before.size(), again.size());
    ASSERT_EQ(before.size(), fresh.size());
    for (size_t k = 0; k < before.size(); ++k) {
        EXPECT_TRUE(before[k].second == again[k].second) << before[k].first << ": another answer when offset again";
        EXPECT_TRUE(before[k].second == fresh[k].second) << before[k].first << ": another answer on a fresh thread";
    }
}

} // namespace
