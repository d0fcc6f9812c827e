// Measures of element chains shared by the 2D contour tests, and the checks
// of offsets and booleans by independent means (closure, orientation,
// distances from the source, winding against the regions of the inputs)
// that the random test and the regression corpus apply to every result.
#pragma once

#include "geometry/ContourBoolean2d.h"
#include "geometry/ContourOffset2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/Geometry2DElemList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
inline double SignedArea(const T2DElemList &l, bool Reversed = false)
{
    double a = 0;
    for (const T2DElement *e : l) {
        double s = 0;
        if (e->IsCircle()) {
            const T2DCircle &c = e->AsCircle();
            s = (c.Dir ? -1 : 1) * std::numbers::pi * c.CirRadius * c.CirRadius;
        } else {
            s = Cross2D(StartOf(*e), EndOf(*e)) / 2;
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
