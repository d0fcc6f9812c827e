// The booleans of irregular outlines as an independent polygon clipper
// (Clipper) makes them at a fine precision: the outlines' arcs flattened
// within FlatSagitta, the coordinates on a grid of 1e-6 mm (coarser only
// where they would not fit Clipper's range), the result as strictly simple
// polygons. Shared by the geometry tests and the contour benchmark, which
// times the same work.
#pragma once

#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ClipperBooleans {

namespace cl = ClipperLib;

// The most a flattened arc lies inside its arc (mm), far below the checks'
// tolerance (GeomAccuracy); at most MaxSegments per arc, which widens it
// only for arcs of more than some hundred metres.
inline constexpr double FlatSagitta = 1e-5;
inline constexpr int MaxSegments = 20000;

// Clipper's units per mm for coordinates up to Reach from the origin.
inline double ScaleFor(double Reach)
{
    double s = 1e6;
    while (s > 1 && Reach * s > 1e15)
        s /= 10;
    return s;
}

inline cl::IntPoint ToInt(const T2DPoint &P, double Scale)
{
    return cl::IntPoint(cl::cInt(std::llround(P.x * Scale)), cl::cInt(std::llround(P.y * Scale)));
}

// The largest coordinate of the elements' boxes.
inline double ReachOf(const T2DElemList &L)
{
    double r = 0;
    for (const T2DElement *e : L) {
        T2DPoint mn, mx;
        e->Gabarits(mn, mx);
        r = std::max({r, std::abs(mn.x), std::abs(mn.y), std::abs(mx.x), std::abs(mx.y)});
    }
    return r;
}

// The closed chains of lines, arcs and circles of L (in the order they come,
// each ending where the next one of its chain starts) as polygons; the
// greatest sagitta of a flattened arc is raised into Sagitta.
inline cl::Paths Flatten(const T2DElemList &L, double Scale, double &Sagitta, double Within = FlatSagitta)
{
    cl::Paths out;
    cl::Path cur;
    T2DPoint start{0, 0};
    const auto close = [&] {
        if (cur.size() >= 3)
            out.push_back(std::move(cur));
        cur.clear();
    };
    const auto arcPoints = [&](const T2DPoint &C, double R, double A0, double Sweep) {
        const double step = 2 * std::acos(std::max(-1.0, 1 - Within / std::max(R, Within)));
        const int n = std::clamp(int(std::ceil(std::abs(Sweep) / std::max(step, 1e-12))), 1, MaxSegments);
        const double a = std::abs(Sweep) / n;
        Sagitta = std::max(Sagitta, R * (1 - std::cos(a / 2)));
        for (int k = 1; k < n; ++k) {
            const double t = A0 + Sweep * k / n;
            cur.push_back(ToInt(T2DPoint{C.x + R * std::cos(t), C.y + R * std::sin(t)}, Scale));
        }
    };
    for (const T2DElement *e : L) {
        if (e->IsCircle()) {
            close();
            const T2DCircle &c = e->AsCircle();
            arcPoints(c.Center, c.CirRadius, 0, c.Dir ? -2 * M_PI : 2 * M_PI);
            cur.insert(cur.begin(), ToInt(T2DPoint{c.Center.x + c.CirRadius, c.Center.y}, Scale));
            close();
            continue;
        }
        T2DPoint s, f;
        if (e->IsLine()) {
            s = e->AsLine().Pos1;
            f = e->AsLine().Pos2;
        } else if (e->IsArc()) {
            s = e->AsArc().Pos1;
            f = e->AsArc().Pos2;
        } else
            continue;
        if (cur.empty())
            start = s;
        cur.push_back(ToInt(s, Scale));
        if (e->IsArc()) {
            const T2DArc &a = e->AsArc();
            const double sweep = a.ArcAngle();
            arcPoints(a.Center, a.ArcRadius(), a.Pos1Angle(), a.ArcDir ? sweep : -sweep);
        }
        if (f.x == start.x && f.y == start.y)
            close();
    }
    close();
    return out;
}

// What the comparison reads of a region: its area and its contours, those
// narrower than Thin (area below Thin times half the perimeter) left out.
struct TRegion
{
    double Area = 0;
    int Outer = 0, Holes = 0;
};

inline double PathPerimeter(const cl::Path &P, double Scale)
{
    double s = 0;
    for (size_t i = 0; i < P.size(); ++i) {
        const cl::IntPoint &a = P[i], &b = P[(i + 1) % P.size()];
        s += std::hypot(double(b.X - a.X), double(b.Y - a.Y));
    }
    return s / Scale;
}

// The area and the contours of Tree, those narrower than Thin left out of
// the count.
inline TRegion Counted(cl::PolyTree &Tree, double Scale, double Thin)
{
    TRegion r;
    for (cl::PolyNode *n = Tree.GetFirst(); n; n = n->GetNext()) {
        const double a = cl::Area(n->Contour) / (Scale * Scale);
        r.Area += a;
        if (std::abs(a) <= Thin * PathPerimeter(n->Contour, Scale) / 2)
            continue;
        ++(n->IsHole() ? r.Holes : r.Outer);
    }
    return r;
}

// The boolean of Mode (0 A - B, 1 A + B, 2 A * B) by Clipper, both operands
// read by the even-odd rule, as the ray test reads them.
inline TRegion Boolean(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, double Thin, double *Sagitta = nullptr)
{
    const double scale = ScaleFor(std::max(ReachOf(A), ReachOf(B)));
    double sag = 0;
    cl::Clipper c;
    c.StrictlySimple(true);
    c.AddPaths(Flatten(A, scale, sag), cl::ptSubject, true);
    c.AddPaths(Flatten(B, scale, sag), cl::ptClip, true);
    cl::PolyTree tree;
    const cl::ClipType type = Mode == 0 ? cl::ctDifference : Mode == 1 ? cl::ctUnion : cl::ctIntersection;
    c.Execute(type, tree, cl::pftEvenOdd, cl::pftEvenOdd);
    TRegion r = Counted(tree, scale, Thin);
    if (Sagitta)
        *Sagitta = sag;
    return r;
}

// The contours of the boolean of Mode as Boolean counts them, once the
// answer is closed by Width: grown by half of it and shrunk back, which
// joins the parts that a slit or gap narrower than Width keeps apart.
inline TRegion ClosedBoolean(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, double Thin, double Width)
{
    const double scale = ScaleFor(std::max(ReachOf(A), ReachOf(B)));
    double sag = 0;
    cl::Clipper c;
    c.AddPaths(Flatten(A, scale, sag), cl::ptSubject, true);
    c.AddPaths(Flatten(B, scale, sag), cl::ptClip, true);
    cl::Paths answer, grown;
    const cl::ClipType type = Mode == 0 ? cl::ctDifference : Mode == 1 ? cl::ctUnion : cl::ctIntersection;
    c.Execute(type, answer, cl::pftEvenOdd, cl::pftEvenOdd);
    cl::ClipperOffset grow;
    grow.AddPaths(answer, cl::jtMiter, cl::etClosedPolygon);
    grow.Execute(grown, Width / 2 * scale);
    cl::ClipperOffset shrink;
    shrink.AddPaths(grown, cl::jtMiter, cl::etClosedPolygon);
    cl::PolyTree tree;
    shrink.Execute(tree, -Width / 2 * scale);
    return Counted(tree, scale, Thin);
}

} // namespace ClipperBooleans
