// Measures of element chains shared by the 2D contour tests, and the checks
// of offsets and booleans by independent means (closure, orientation,
// distances from the source, winding against the regions of the inputs)
// that the random test and the regression corpus apply to every result.
#pragma once

#include "geometry/ContourBoolean2d.h"
#include "geometry/ContourNesting2d.h"
#include "geometry/ContourOffset2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/OffsetDetail2d.h"
#include "geometry/SectionProps2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

inline T2DPoint StartOf(const T2DElement &e)
{
    T2DPoint p;
    GetElemEndPoint(e, true, p);
    return p;
}

inline T2DPoint EndOf(const T2DElement &e)
{
    T2DPoint p;
    GetElemEndPoint(e, false, p);
    return p;
}

// Signed area enclosed by directed pieces (positive counter-clockwise); a
// whole circle counts by its Dir (true: clockwise).
// A round offset whose corners turning away from it have their caps cut
// short gives the very contour of the general path, where both whole caps of
// every corner are cut against everything: the same pieces in the same order,
// of the same kinds, ends and centres (to rounding). The one freedom is the
// tracer's own: an arc whose ends it moved onto a shared vertex and that
// bulges by less than 1e-6 becomes a line, and moved by rounding the other
// way it may stay an arc.
inline void CheckRoundJoins(const T2DElemList &Src, const T2DPoint &Ref, double Dist)
{
    T2DElemList joined, general;
    EquidistantContour(Src, joined, Ref, Dist, 0, 0);
    OffsetDetail::EquidistantContourAllCaps(Src, general, Ref, Dist, 0, 0);
    ASSERT_EQ(joined.Count(), general.Count()) << "pieces of the joined and the general round offset";
    constexpr double eps = 1e-9;
    const auto same = [](const T2DPoint &a, const T2DPoint &b) { return Distance2D(a, b) <= eps * (1 + Length2D(a)); };
    const auto flat = [](const T2DElement &e) {
        if (e.IsLine())
            return true;
        const double chord = Distance2D(StartOf(e), EndOf(e));
        return e.IsArc() && chord * chord / (8 * e.AsArc().ArcRadius()) < 1e-6;
    };
    for (int i = 0; i < joined.Count(); ++i) {
        const T2DElement &a = *joined.Objects(i), &b = *general.Objects(i);
        if (a.IsCircle() || b.IsCircle()) {
            EXPECT_TRUE(a.IsCircle() && b.IsCircle() && same(a.AsCircle().Center, b.AsCircle().Center) &&
                        std::abs(a.AsCircle().CirRadius - b.AsCircle().CirRadius) <= eps)
                << "circle " << i;
            continue;
        }
        EXPECT_TRUE(same(StartOf(a), StartOf(b)) && same(EndOf(a), EndOf(b))) << "ends of piece " << i;
        if (a.ElType() != b.ElType())
            EXPECT_TRUE(flat(a) && flat(b)) << "piece " << i << ": a line against an arc that bulges";
        else if (a.IsArc()) {
            EXPECT_TRUE(same(a.AsArc().Center, b.AsArc().Center) && a.AsArc().ArcDir == b.AsArc().ArcDir)
                << "arc " << i;
        }
    }
}

// Summed about Ref. Pieces that meet only within the tolerance leave each gap
// out, which counts that gap times its distance from Ref: lists summed
// together take one Ref, and a point of the shape (FirstPoint) keeps the sum
// from growing with the shape's distance from the origin.
inline double SignedArea(const T2DElemList &l, bool Reversed = false, const T2DPoint &Ref = T2DPoint{0, 0})
{
    double a = 0;
    for (const T2DElement *e : l) {
        double s = 0;
        if (e->IsCircle()) {
            const T2DCircle &c = e->AsCircle();
            s = (c.Dir ? -1 : 1) * std::numbers::pi * c.CirRadius * c.CirRadius;
        } else {
            s = Cross2D(Sub2D(StartOf(*e), Ref), Sub2D(EndOf(*e), Ref)) / 2;
            if (e->IsArc()) {
                const T2DArc &arc = e->AsArc();
                const double r = arc.ArcRadius(), t = arc.ArcAngle();
                s += (arc.ArcDir ? 1 : -1) * r * r * (t - std::sin(t)) / 2;
            }
        }
        a += Reversed ? -s : s;
    }
    return a;
}

// The seeds a randomised test runs: First-Last, or the range the variable
// Env names ("first-last"), a sweep, which goes on past failures and lists
// the seeds that failed (Report).
struct TSeedRange
{
    uint64_t First, Last;
    bool Sweep = false;

    TSeedRange(const char *Env, uint64_t AFirst, uint64_t ALast) : First(AFirst), Last(ALast)
    {
        const char *range = std::getenv(Env);
        Sweep = range && std::sscanf(range, "%lu-%lu", &First, &Last) == 2;
    }
    void Report(const std::vector<std::string> &Failed, const char *What) const
    {
        if (!Sweep)
            return;
        std::string list;
        for (const std::string &f : Failed)
            list += " " + f;
        std::printf("%zu of %lu %s failed:%s\n", Failed.size(), Last - First + 1, What, list.c_str());
    }
};

// The start of the first line or arc of L (a circle's centre, else the
// origin): the point a sum of L's signed areas is taken about.
inline T2DPoint FirstPoint(const T2DElemList &L)
{
    for (const T2DElement *e : L)
        if (e && (e->IsLine() || e->IsArc()))
            return StartOf(*e);
    for (const T2DElement *e : L)
        if (e && e->IsCircle())
            return e->AsCircle().Center;
    return T2DPoint{0, 0};
}

// The winding number of directed pieces around P (P off the pieces).
inline int Winding(const std::vector<const T2DElement *> &Pieces, const std::vector<bool> &Reversed, const T2DPoint &P)
{
    double total = 0;
    for (size_t i = 0; i < Pieces.size(); ++i) {
        const T2DElement &e = *Pieces[i];
        double w = 0;
        if (e.IsCircle()) {
            const T2DCircle &c = e.AsCircle();
            if (Distance2D(c.Center, P) < c.CirRadius)
                w = c.Dir ? -2 * Pi : 2 * Pi;
        } else {
            const T2DPoint a = Sub2D(StartOf(e), P), b = Sub2D(EndOf(e), P);
            w = std::atan2(Cross2D(a, b), Dot2D(a, b));
            if (e.IsArc()) {
                // The arc and its chord back bound a segment of the circle:
                // inside it the arc turns once more round P.
                // The side of the chord the arc lies on, read from the
                // centre where that is clearer than the arc's middle (a
                // short arc's middle lies a hair beyond its chord).
                const T2DArc &arc = e.AsArc();
                const T2DPoint m = arc.ArcCenter();
                const double sideM = Orientation2D(arc.Pos1, arc.Pos2, m), sideP = Orientation2D(arc.Pos1, arc.Pos2, P);
                const double sideC = Orientation2D(arc.Pos1, arc.Pos2, arc.Center);
                const bool minor = arc.ArcAngle() < Pi;
                const bool arcSide = std::abs(sideC) > std::abs(sideM) ? ((sideC > 0) != minor) : sideM > 0;
                if (Distance2D(arc.Center, P) < arc.ArcRadius() && arcSide == (sideP > 0))
                    w += arc.ArcDir ? 2 * Pi : -2 * Pi;
            }
        }
        total += Reversed[i] ? -w : w;
    }
    return int(std::lround(total / (2 * Pi)));
}

// Whether every end point is met by exactly as many starts (within the
// tolerance, a little widened for the sums of cut points): directed pieces
// that do so fall into closed loops.
inline ::testing::AssertionResult Balanced(const std::vector<const T2DElement *> &Pieces, const std::vector<bool> &Reversed)
{
    struct TEnd
    {
        T2DPoint P;
        int Delta;
    };
    std::vector<TEnd> ends;
    for (size_t i = 0; i < Pieces.size(); ++i) {
        if (Pieces[i]->IsCircle())
            continue;
        const T2DPoint s = StartOf(*Pieces[i]), e = EndOf(*Pieces[i]);
        ends.push_back({Reversed[i] ? e : s, +1});
        ends.push_back({Reversed[i] ? s : e, -1});
    }
    // Clusters of points closer than the tolerance (transitively).
    const double tol = 2 * GeomAccuracy;
    std::vector<int> parent(ends.size());
    for (size_t i = 0; i < parent.size(); ++i)
        parent[i] = int(i);
    const auto find = [&](int i) {
        while (parent[size_t(i)] != i)
            i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    };
    std::vector<size_t> order(ends.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ends[a].P.x < ends[b].P.x; });
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size() && ends[order[j]].P.x - ends[order[i]].P.x < tol; ++j)
            if (Distance2D(ends[order[i]].P, ends[order[j]].P) < tol)
                parent[size_t(find(int(order[i])))] = find(int(order[j]));
    std::map<int, int> sum;
    for (size_t i = 0; i < ends.size(); ++i)
        sum[find(int(i))] += ends[i].Delta;
    for (const auto &[root, s] : sum)
        if (s != 0)
            return ::testing::AssertionFailure()
                   << "open end near (" << ends[size_t(root)].P.x << ", " << ends[size_t(root)].P.y << ")";
    return ::testing::AssertionSuccess();
}

inline bool Near(const T2DElemList &l, const T2DPoint &P, double Dist)
{
    for (const T2DElement *e : l)
        if (e->DistanceToPoint(P) < Dist)
            return true;
    return false;
}

inline void AddPieces(const T2DElemList &l, bool Reversed, std::vector<const T2DElement *> &Pieces, std::vector<bool> &Rev)
{
    for (const T2DElement *e : l) {
        Pieces.push_back(e);
        Rev.push_back(Reversed);
    }
}

// Whether a closed contour has no inward arc and no reflex corner (round
// rectangles, circles, convex polygons).
inline bool IsConvexKind(const T2DElemList &L)
{
    for (int i = 0; i < L.Count(); ++i) {
        const T2DElement &e = *L.Objects(i), &f = *L.Objects((i + 1) % L.Count());
        if (e.IsCircle())
            continue;
        if (e.IsArc() && !e.AsArc().ArcDir)
            return false;
        T2DPoint t1, t2;
        GetElemTangent(e, false, t1);
        GetElemTangent(f, true, t2);
        if (Cross2D(t1, t2) < -1e-9)
            return false;
    }
    return true;
}

inline double UniformIn(std::mt19937_64 &Rng, double A, double B)
{
    return std::uniform_real_distribution<double>(A, B)(Rng);
}

// Checks the offset Out of the closed contour Src by Dist: closed by the
// library's own rule, oriented as the source, every piece at the distance
// from the source or farther and, with round joints, every point of it
// within the distance (the tolerance either way); empty only where the
// offset vanishes. Round joints give exactly the points inside the source
// and farther than the distance from it (inwards), or inside or within it
// (outwards); so do sharp joints on convex sources inwards. That region is
// tested at random points against the winding of the result.
inline void CheckOffset(const T2DElemList &Src, const T2DElemList &Out, double Dist, bool Round, std::mt19937_64 &Rng)
{
    T2DPoint mn, mx;
    Src.Gabarits(mn, mx);
    if (Out.Count() == 0) {
        // Only an inward offset may vanish, where no point of the source lies
        // deeper inside than the distance.
        ASSERT_GT(Dist, 0);
        for (int i = 0; i <= 30; ++i)
            for (int k = 0; k <= 30; ++k) {
                const T2DPoint p{mn.x + (mx.x - mn.x) * i / 30, mn.y + (mx.y - mn.y) * k / 30};
                if (Src.IsPointInside(p)) {
                    ASSERT_LT(MinElementsDistance(Src, T2DLine(p, p)), Dist + 0.01) << p.x << ", " << p.y;
                }
            }
        return;
    }
    const double srcArea = SignedArea(Src), d = std::abs(Dist);
    if (Out.Count() == 1) {
        ASSERT_TRUE(Out.First()->IsCircle());
    } else {
        for (int i = 0; i < Out.Count(); ++i) {
            const T2DPoint e = EndOf(*Out.Objects(i)), s = StartOf(*Out.Objects((i + 1) % Out.Count()));
            ASSERT_TRUE(IsEqualPoints2D(e, s))
                << "gap of " << Distance2D(e, s) << " after piece " << i << " of " << Out.Count();
        }
        EXPECT_EQ(SignedArea(Out) > 0, srcArea > 0);
        for (const T2DElement *e : Out)
            EXPECT_GT(MinElementsDistance(Src, *e), d - GeomAccuracy);
    }
    if (Round)
        for (const T2DElement *e : Out)
            for (const double t : {0.0, 0.5}) {   // (each end starts the next piece)
                T2DPoint p;
                if (e->IsCircle())
                    p = PolarPoint2D(e->AsCircle().Center, e->AsCircle().CirRadius, 2 * std::numbers::pi * t);
                else if (!e->PointOn(t, p))
                    continue;
                double far = GeomInfinity;
                for (const T2DElement *s : Src)
                    far = std::min(far, s->DistanceToPoint(p));
                EXPECT_LT(far, d + GeomAccuracy) << "at (" << p.x << ", " << p.y << ")";
            }
    if (!Round && !(Dist > 0 && IsConvexKind(Src)))
        return;
    std::vector<const T2DElement *> pieces;
    std::vector<bool> rev;
    AddPieces(Out, false, pieces, rev);
    for (int k = 0; k < 40; ++k) {
        const T2DPoint p{UniformIn(Rng, mn.x - 2 * d, mx.x + 2 * d), UniformIn(Rng, mn.y - 2 * d, mx.y + 2 * d)};
        double near = GeomInfinity;
        for (const T2DElement *e : Src)
            near = std::min(near, e->DistanceToPoint(p));
        if (std::abs(near - d) < 0.01 || near < 0.01 || Near(Out, p, 0.01))
            continue;
        const bool in = Src.IsPointInside(p);
        const bool want = Dist > 0 ? in && near > d : in || near < d;
        EXPECT_EQ(Winding(pieces, rev, p), want ? 1 : 0) << "at (" << p.x << ", " << p.y << ")";
    }
}

// The kept pieces of a boolean in one list, A's and then B's, B's turned
// round for a subtraction so that all run with the region on their left;
// false when the boolean fails.
inline bool KeptPieces(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, T2DElemList &Out)
{
    T2DElemList ra, rb;
    if (!ContoursBoolean(A, B, Mode, ra, rb))
        return false;
    if (Mode == 0)
        rb.InvertDirection();
    Out.AddList(ra, true);
    Out.AddList(rb, true);
    return true;
}

// The kept pieces of a boolean put in order as the callers do it: in up to
// Rotations rotations of the list and in Shuffles random orders, the
// contours that AddAndOrder and OrderContourList make, and the section
// properties' area, hold the pieces' own signed area (B's pieces turned
// round for a subtraction) within the tolerance along the pieces. Which
// pieces close into which contours may differ with the order; the region
// may not.
inline void CheckOrderedArea(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, std::mt19937_64 &Rng,
                             int Rotations = 24, int Shuffles = 6)
{
    T2DElemList pieces;
    ASSERT_TRUE(KeptPieces(A, B, Mode, pieces));
    // About a point of the pieces: where they meet only within the tolerance,
    // a sum about the origin would move with the region's distance from it.
    const T2DPoint ref = FirstPoint(pieces);
    const double want = SignedArea(pieces, false, ref);
    double length = 0;
    for (const T2DElement *e : pieces)
        length += e->ObjLength();
    const double bound = GeomAccuracy * length + 1e-9;
    const int n = pieces.Count();
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    const int rotations = std::min(n, Rotations);
    for (int k = 0; k < rotations + Shuffles; ++k) {
        std::vector<int> o = order;
        if (k < rotations)
            std::rotate(o.begin(), o.begin() + (size_t(k) * size_t(n) / size_t(rotations)), o.end());
        else
            std::shuffle(o.begin(), o.end(), Rng);
        T2DElemList fed;
        for (int i : o)
            fed.Add(pieces.Objects(i)->MakeCopy());
        std::string trace = "order";
        for (int i : o)
            trace += " " + std::to_string(i);
        SCOPED_TRACE(trace);
        TContoursList list;
        list.AddAndOrder(fed);
        double got = 0;
        for (int i = 0; i < list.Count(); ++i)
            got += SignedArea(*list.Contour(i), false, ref);
        EXPECT_NEAR(got, want, bound) << "AddAndOrder, " << list.Count() << " contours";
        T2DElemList flat;
        flat.AddList(fed, true);
        TContoursList::OrderContourList(flat);
        EXPECT_NEAR(SignedArea(flat, false, ref), want, bound) << "OrderContourList";
        EXPECT_NEAR(TVMCHCalculator().CalcArea(fed), want, bound) << "CalcArea";
    }
}

// Checks a boolean of the closed contours A and B (Mode 0 A - B, 1 A + B,
// 2 A * B): the kept pieces fall into closed loops and bound exactly the
// points of the region the mode asks for, at random points.
inline void CheckBoolean(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, std::mt19937_64 &Rng)
{
    T2DElemList ra, rb;
    ASSERT_TRUE(ContoursBoolean(A, B, Mode, ra, rb));
    std::vector<const T2DElement *> pieces;
    std::vector<bool> rev;
    AddPieces(ra, false, pieces, rev);
    AddPieces(rb, Mode == 0, pieces, rev);   // B's pieces bound a subtraction backwards
    EXPECT_TRUE(Balanced(pieces, rev));

    T2DPoint mn, mx, bmn, bmx;
    A.Gabarits(mn, mx);
    B.Gabarits(bmn, bmx);
    mn = Min2D(mn, bmn);
    mx = Max2D(mx, bmx);
    int tested = 0;
    for (int k = 0; k < 60 && tested < 30; ++k) {
        const T2DPoint p{UniformIn(Rng, mn.x, mx.x), UniformIn(Rng, mn.y, mx.y)};
        if (Near(A, p, 0.01) || Near(B, p, 0.01))
            continue;
        ++tested;
        const bool inA = A.IsPointInside(p), inB = B.IsPointInside(p);
        const bool want = Mode == 0 ? inA && !inB : Mode == 1 ? inA || inB : inA && inB;
        EXPECT_EQ(Winding(pieces, rev, p), want ? 1 : 0) << "at (" << p.x << ", " << p.y << ")";
    }
}

// The booleans of A and B in either order of the operands, each checked as
// above (kept pieces closed, region at random points, ordered in Rotations
// rotations and Shuffles shuffles), and the pieces' signed areas held one to
// another: the union and the intersection are one region whichever operand
// comes first, and the union is A - B, A * B and B - A side by side. An
// order that loses a region, or keeps a piece against the region's way,
// fails here even where that order's own checks pass.
inline void CheckBothOrders(const T2DElemList &A, const T2DElemList &B, std::mt19937_64 &Rng, int Rotations = 24,
                            int Shuffles = 6)
{
    double area[2][3] = {}, length = 0;
    const T2DPoint ref = FirstPoint(A);
    for (int swap = 0; swap < 2; ++swap) {
        const T2DElemList &a = swap ? B : A, &b = swap ? A : B;
        SCOPED_TRACE(swap ? "operands swapped" : "operands in order");
        for (uint8_t mode : {0, 1, 2}) {
            SCOPED_TRACE("mode " + std::to_string(mode));
            CheckBoolean(a, b, mode, Rng);
            CheckOrderedArea(a, b, mode, Rng, Rotations, Shuffles);
            T2DElemList pieces;
            ASSERT_TRUE(KeptPieces(a, b, mode, pieces));
            area[swap][mode] = SignedArea(pieces, false, ref);
            for (const T2DElement *e : pieces)
                length += e->ObjLength();
        }
    }
    const double bound = GeomAccuracy * length + 1e-9;
    EXPECT_NEAR(area[1][1], area[0][1], bound) << "union in either order";
    EXPECT_NEAR(area[1][2], area[0][2], bound) << "intersection in either order";
    EXPECT_NEAR(area[0][0] + area[0][2] + area[1][0], area[0][1], bound) << "A - B, A * B and B - A against A + B";
}

// Outlines of pixel sets: rectilinear contours with integer vertices, whose
// exact offsets are known cell by cell. A sharp (mitred) offset of such an
// outline is its dilation (outwards) or erosion (inwards) by the square of
// half-side |d|, a round one by the disc of radius |d|.
struct TPixelSet
{
    int X0 = 0, Y0 = 0, W = 0, H = 0;
    std::vector<int> Sum;   // (W + 1) x (H + 1) prefix counts

    // Pixels of [x0, x1) x [y0, y1), the range clipped to the set.
    int Count(int x0, int y0, int x1, int y1) const
    {
        x0 = std::clamp(x0 - X0, 0, W), x1 = std::clamp(x1 - X0, 0, W);
        y0 = std::clamp(y0 - Y0, 0, H), y1 = std::clamp(y1 - Y0, 0, H);
        if (x0 >= x1 || y0 >= y1)
            return 0;
        const auto s = [&](int x, int y) { return Sum[size_t(y * (W + 1) + x)]; };
        return s(x1, y1) - s(x0, y1) - s(x1, y0) + s(x0, y0);
    }
    bool At(int x, int y) const { return Count(x, y, x + 1, y + 1) == 1; }
};

// The pixels inside Src when it is made only of axis-parallel lines between
// integer points (by its own crossings, not the library's inside test).
inline bool PixelsOf(const T2DElemList &Src, TPixelSet &P)
{
    T2DPoint mn, mx;
    if (Src.Count() < 4)
        return false;
    for (const T2DElement *e : Src) {
        if (!e->IsLine())
            return false;
        const T2DLine &l = e->AsLine();
        for (const double v : {l.Pos1.x, l.Pos1.y, l.Pos2.x, l.Pos2.y})
            if (v != std::round(v) || std::abs(v) > 1e5)
                return false;
        if (l.Pos1.x != l.Pos2.x && l.Pos1.y != l.Pos2.y)
            return false;
    }
    Src.Gabarits(mn, mx);
    P.X0 = int(mn.x), P.Y0 = int(mn.y), P.W = int(mx.x - mn.x), P.H = int(mx.y - mn.y);
    P.Sum.assign(size_t((P.W + 1) * (P.H + 1)), 0);
    for (int y = 0; y < P.H; ++y)
        for (int x = 0; x < P.W; ++x) {
            const double cx = P.X0 + x + 0.5, cy = P.Y0 + y + 0.5;
            int crossings = 0;
            for (const T2DElement *e : Src) {
                const T2DLine &l = e->AsLine();
                if (l.Pos1.x == l.Pos2.x && l.Pos1.x > cx && (l.Pos1.y < cy) != (l.Pos2.y < cy))
                    ++crossings;
            }
            const auto s = [&](int i, int k) -> int & { return P.Sum[size_t(k * (P.W + 1) + i)]; };
            s(x + 1, y + 1) = (crossings & 1) + s(x, y + 1) + s(x + 1, y) - s(x, y);
        }
    return true;
}

// Regions of a pixel set's square dilation or erosion by D, on the grid of
// the lines where they can change (integers and integers +- D): every cell of
// it lies wholly in or out. Cells are labelled by 4-connected component of
// the region (Dilate: the holes of the dilation, -1 elsewhere).
struct TSquareRegions
{
    std::vector<double> Xs, Ys;
    std::vector<int> Label;   // per cell; -1: not in the region (or, dilating, not in a hole)
    std::vector<uint8_t> In;  // per cell: in the dilation / erosion
    int Components = 0;

    static bool Member(const TPixelSet &P, double cx, double cy, double D, bool Dilate)
    {
        // The pixels the open square of half-side D around the point overlaps.
        const int x0 = int(std::floor(cx - D)), x1 = int(std::ceil(cx + D));
        const int y0 = int(std::floor(cy - D)), y1 = int(std::ceil(cy + D));
        const int n = P.Count(x0, y0, x1, y1);
        return Dilate ? n > 0 : n == (x1 - x0) * (y1 - y0);
    }

    TSquareRegions(const TPixelSet &P, double D, bool Dilate)
    {
        for (int k = -1; k <= P.W + 1; ++k)
            for (const double v : {-D, 0.0, D})
                Xs.push_back(P.X0 + k + v);
        for (int k = -1; k <= P.H + 1; ++k)
            for (const double v : {-D, 0.0, D})
                Ys.push_back(P.Y0 + k + v);
        for (auto *v : {&Xs, &Ys}) {
            std::sort(v->begin(), v->end());
            v->erase(std::unique(v->begin(), v->end()), v->end());
        }
        const int nx = int(Xs.size()) - 1, ny = int(Ys.size()) - 1;
        In.assign(size_t(nx * ny), 0);
        Label.assign(size_t(nx * ny), -1);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                In[size_t(j * nx + i)] = Member(P, (Xs[size_t(i)] + Xs[size_t(i) + 1]) / 2,
                                                (Ys[size_t(j)] + Ys[size_t(j) + 1]) / 2, D, Dilate);
        // Flood: dilating, the outside from the border (what stays is a hole);
        // eroding, each component of the region.
        std::vector<uint8_t> seen(In.size(), 0);
        const auto flood = [&](int Start, bool Region, int Mark) {
            std::vector<int> stack{Start};
            seen[size_t(Start)] = 1;
            while (!stack.empty()) {
                const int c = stack.back();
                stack.pop_back();
                Label[size_t(c)] = Mark;
                const int i = c % nx, j = c / nx;
                const int next[4][2] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
                for (const auto &q : next) {
                    if (q[0] < 0 || q[1] < 0 || q[0] >= nx || q[1] >= ny)
                        continue;
                    const int m = q[1] * nx + q[0];
                    if (!seen[size_t(m)] && bool(In[size_t(m)]) == Region) {
                        seen[size_t(m)] = 1;
                        stack.push_back(m);
                    }
                }
            }
        };
        if (Dilate) {
            flood(0, false, -2);   // the cell at a corner lies outside
            for (size_t c = 0; c < In.size(); ++c)
                Label[c] = !In[c] && !seen[c] ? 0 : -1;
        } else {
            for (size_t c = 0; c < In.size(); ++c)
                if (In[c] && !seen[c])
                    flood(int(c), true, Components++);
        }
    }

    int CellOf(const T2DPoint &P) const
    {
        const int nx = int(Xs.size()) - 1, ny = int(Ys.size()) - 1;
        const int i = int(std::upper_bound(Xs.begin(), Xs.end(), P.x) - Xs.begin()) - 1;
        const int j = int(std::upper_bound(Ys.begin(), Ys.end(), P.y) - Ys.begin()) - 1;
        return i < 0 || j < 0 || i >= nx || j >= ny ? -1 : j * nx + i;
    }
};

// Distances of P from the outline of a rectilinear contour: Euclidean and
// along the axes (the greater of the two axis gaps).
inline void OutlineDistances(const T2DElemList &Src, const T2DPoint &P, double &Euclid, double &Square)
{
    Euclid = Square = GeomInfinity;
    for (const T2DElement *e : Src) {
        const T2DLine &l = e->AsLine();
        const double x = std::clamp(P.x, std::min(l.Pos1.x, l.Pos2.x), std::max(l.Pos1.x, l.Pos2.x));
        const double y = std::clamp(P.y, std::min(l.Pos1.y, l.Pos2.y), std::max(l.Pos1.y, l.Pos2.y));
        Euclid = std::min(Euclid, std::hypot(P.x - x, P.y - y));
        Square = std::min(Square, std::max(std::abs(P.x - x), std::abs(P.y - y)));
    }
}

// Checks the offset Out of a counter-clockwise pixel outline Src by Dist
// (positive inwards) against the exact region: one closed counter-clockwise
// contour; every point on it at the distance from the outline (Euclidean
// for round joints, along the axes for sharp ones); outwards it bounds the
// dilation with its holes, inwards one component of the erosion whole, and
// the offset is empty only where the erosion is.
inline void CheckPixelOffset(const T2DElemList &Src, const TPixelSet &Px, const T2DElemList &Out, double Dist,
                             bool Round, std::mt19937_64 &Rng)
{
    const double d = std::abs(Dist);
    const bool inward = Dist > 0;
    const TSquareRegions square(Px, d, !inward);
    if (Out.Count() == 0) {
        ASSERT_TRUE(inward) << "no outward offset";
        for (size_t c = 0; c < square.In.size(); ++c)
            ASSERT_FALSE(square.In[c]) << "the erosion is not empty, the offset is";
        return;
    }
    for (int i = 0; i < Out.Count(); ++i) {
        const T2DPoint e = EndOf(*Out.Objects(i)), s = StartOf(*Out.Objects((i + 1) % Out.Count()));
        ASSERT_TRUE(IsEqualPoints2D(e, s)) << "gap of " << Distance2D(e, s) << " after piece " << i << " of "
                                           << Out.Count();
    }
    ASSERT_GT(SignedArea(Out), 0) << "a clockwise contour";
    int off = 0;
    for (const T2DElement *e : Out)
        for (const double t : {0.0, 0.25, 0.5, 0.75}) {
            T2DPoint p;
            if (!e->PointOn(t, p))
                continue;
            double euclid, sq;
            OutlineDistances(Src, p, euclid, sq);
            const double got = Round ? euclid : sq;
            if (std::abs(got - d) > 2 * GeomAccuracy && ++off <= 3)
                ADD_FAILURE() << "point (" << p.x << ", " << p.y << ") lies " << got << " from the outline";
        }
    std::vector<const T2DElement *> pieces;
    std::vector<bool> rev;
    AddPieces(Out, false, pieces, rev);
    T2DPoint mn, mx;
    Src.Gabarits(mn, mx);
    std::map<int, int> windingOf;   // eroding: a component's winding
    int wrong = 0;
    for (int k = 0; k < 400; ++k) {
        const T2DPoint p{UniformIn(Rng, mn.x - d - 1, mx.x + d + 1), UniformIn(Rng, mn.y - d - 1, mx.y + d + 1)};
        double euclid, sq;
        OutlineDistances(Src, p, euclid, sq);
        if (std::abs(euclid - d) < 0.01 || std::abs(sq - d) < 0.01 || euclid < 0.01 || Near(Out, p, 0.01))
            continue;
        const int cell = square.CellOf(p);
        const bool inside = Px.At(int(std::floor(p.x)), int(std::floor(p.y)));
        const int w = Winding(pieces, rev, p);
        int want = -1;   // -1: not decided by the region alone
        if (!inward) {
            const bool hole = cell >= 0 && square.Label[size_t(cell)] == 0;
            const bool inSquare = cell >= 0 && square.In[size_t(cell)];
            // The disc's dilation lies in the square's, so what reaches the
            // outside past the square's reaches it past the disc's too; a
            // hole of the square's may open into the outside of the disc's.
            if (inside || (Round ? euclid < d : inSquare || hole))
                want = 1;
            else if (!inSquare && !hole)
                want = 0;
        } else {
            const bool deep = inside && (Round ? euclid : sq) > d;
            if (!deep)
                want = 0;
            else if (cell >= 0 && square.In[size_t(cell)]) {
                // A component of the square erosion lies in one of the round
                // one: the contour holds all of it or none.
                const auto [it, added] = windingOf.emplace(square.Label[size_t(cell)], w);
                if (!added && it->second != w && ++wrong <= 3)
                    ADD_FAILURE() << "a component of the offset region is cut at (" << p.x << ", " << p.y << ")";
            }
            if (deep && w != 0 && w != 1 && ++wrong <= 3)
                ADD_FAILURE() << "winding " << w << " at (" << p.x << ", " << p.y << ")";
        }
        if (want >= 0 && w != want && ++wrong <= 3)
            ADD_FAILURE() << "winding " << w << " where " << want << " is right, at (" << p.x << ", " << p.y << ")";
    }
}
