#include "geometry/SectionProps2d.h"
#include "geometry/ContourNesting2d.h"
#include "geometry/GeomAlgorithm2d.h"

#include "ContourChecks2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {


TVMCHParameters Calc(const T2DElemList &L)
{
    TVMCHParameters p;
    TVMCHCalculator().Calculate(L, p);
    return p;
}

// The fields in their order, with their names.
constexpr double TVMCHParameters::*Fields[] = {
    &TVMCHParameters::A,   &TVMCHParameters::Xc,   &TVMCHParameters::Yc,  &TVMCHParameters::Sy,
    &TVMCHParameters::Sx,  &TVMCHParameters::Jx,   &TVMCHParameters::Jy,  &TVMCHParameters::Jxy,
    &TVMCHParameters::Jcx, &TVMCHParameters::Jcy,  &TVMCHParameters::Jcxy, &TVMCHParameters::Wx,
    &TVMCHParameters::Wy,  &TVMCHParameters::Wcx,  &TVMCHParameters::Wcy};
constexpr const char *FieldNames[] = {"A",   "Xc",  "Yc",   "Sy", "Sx", "Jx",  "Jy", "Jxy",
                                      "Jcx", "Jcy", "Jcxy", "Wx", "Wy", "Wcx", "Wcy"};

// Compares every value (relative tolerance for the large ones).
void ExpectParams(const TVMCHParameters &Got, const TVMCHParameters &Want, const std::string &What, double Tol = 1e-9)
{
    for (int i = 0; i < 15; ++i) {
        const double g = Got.*Fields[i], w = Want.*Fields[i];
        EXPECT_NEAR(g, w, Tol * std::max(1.0, std::abs(w))) << What << ": " << FieldNames[i];
    }
}

// The values of a region with area A, centroid (Xc, Yc), centroidal second
// moments Jc*, and bounding box Min..Max, by the parallel-axis rule.
TVMCHParameters FromCentroidal(double A, double Xc, double Yc, double Jcx, double Jcy, double Jcxy, T2DPoint Min,
                               T2DPoint Max)
{
    TVMCHParameters p{};
    p.A = A;
    p.Xc = Xc;
    p.Yc = Yc;
    p.Sy = A * Xc;
    p.Sx = A * Yc;
    p.Jcx = Jcx;
    p.Jcy = Jcy;
    p.Jcxy = Jcxy;
    p.Jx = Jcx + A * Yc * Yc;
    p.Jy = Jcy + A * Xc * Xc;
    p.Jxy = Jcxy + A * Xc * Yc;
    p.Wx = p.Jx / std::max(std::abs(Min.y), std::abs(Max.y));
    p.Wy = p.Jy / std::max(std::abs(Min.x), std::abs(Max.x));
    p.Wcx = Jcx / std::max(Max.y - Yc, Yc - Min.y);
    p.Wcy = Jcy / std::max(Max.x - Xc, Xc - Min.x);
    return p;
}

void AddRect(T2DElemList &L, double x1, double y1, double x2, double y2, bool Ccw)
{
    if (Ccw)
        L.AddRectangle(x1, y1, x2, y2);
    else {
        L.AddLine(x1, y1, x1, y2);
        L.AddLine(x1, y2, x2, y2);
        L.AddLine(x2, y2, x2, y1);
        L.AddLine(x2, y1, x1, y1);
    }
}

std::string Describe(const T2DElemList &L)
{
    std::string s;
    char buf[160];
    for (const T2DElement *e : L) {
        if (!e)
            std::snprintf(buf, sizeof buf, "nil ");
        else if (e->IsLine()) {
            const T2DLine &l = e->AsLine();
            std::snprintf(buf, sizeof buf, "L(%g,%g)-(%g,%g) ", l.Pos1.x, l.Pos1.y, l.Pos2.x, l.Pos2.y);
        } else if (e->IsArc()) {
            const T2DArc &a = e->AsArc();
            std::snprintf(buf, sizeof buf, "A(%g,%g)-(%g,%g)c(%g,%g)%d ", a.Pos1.x, a.Pos1.y, a.Pos2.x, a.Pos2.y,
                          a.Center.x, a.Center.y, int(a.ArcDir));
        } else if (e->IsCircle()) {
            const T2DCircle &c = e->AsCircle();
            std::snprintf(buf, sizeof buf, "C(%g,%g)r%g%d ", c.Center.x, c.Center.y, c.CirRadius, int(c.Dir));
        } else
            std::snprintf(buf, sizeof buf, "kind%d ", int(e->ElType()));
        s += buf;
    }
    return s;
}

// ---------------------------------------------------------------------------

TEST(VMCHParameters, AddSumsTheFirstEightValuesOnly)
{
    static_assert(sizeof(TVMCHParameters) == 15 * sizeof(double));
    TVMCHParameters r{}, v{};
    for (int i = 0; i < 15; ++i) {
        r.*Fields[i] = 100 + i;
        v.*Fields[i] = i + 1;
    }
    r.Add(v);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(r.*Fields[i], i < 8 ? 100 + i + i + 1 : 100 + i) << FieldNames[i];
}

// The unit square whichever way it is drawn: A 1, Sy = Sx 1/2, Jx = Jy 1/3,
// Jxy 1/4, Wx = Wy 1/3; about the centroid (1/2, 1/2): 1/12, 1/12, 0, and the
// moduli 1/6.
TEST(VMCHCalculator, UnitSquareWhicheverWayDrawn)
{
    const TVMCHParameters want{1, 0.5, 0.5, 0.5, 0.5, 1.0 / 3, 1.0 / 3, 0.25, 1.0 / 12, 1.0 / 12, 0, 1.0 / 3, 1.0 / 3,
                               1.0 / 6, 1.0 / 6};
    const std::vector<std::pair<const char *, std::function<void(T2DElemList &)>>> forms = {
        {"counter-clockwise", [](T2DElemList &L) { AddRect(L, 0, 0, 1, 1, true); }},
        {"clockwise", [](T2DElemList &L) { AddRect(L, 0, 0, 1, 1, false); }},
        {"scrambled",
         [](T2DElemList &L) {
             L.AddLine(1, 1, 0, 1);
             L.AddLine(0, 0, 1, 0);
             L.AddLine(0, 0, 0, 1);
             L.AddLine(1, 1, 1, 0);
         }},
        {"nested list", [](T2DElemList &L) { AddRect(*L.AddNewList()->AddNewList(), 0, 0, 1, 1, false); }},
        {"with an open polyline beside it",
         [](T2DElemList &L) {
             AddRect(L, 0, 0, 1, 1, true);
             L.AddLine(5, 5, 6, 5);
             L.AddLine(6, 5, 6, 7);
         }},
    };
    for (const auto &[name, build] : forms) {
        T2DElemList l;
        build(l);
        ExpectParams(Calc(l), want, name);
        EXPECT_NEAR(TVMCHCalculator().CalcArea(l), 1, 1e-12) << name;
    }
}

// Triangles whose slanted side rises to the left and to the right: the
// product of inertia must come out right either way.
TEST(VMCHCalculator, TrianglesOfBothSlopes)
{
    struct TCase
    {
        T2DPoint P[3];
        double A, Xc, Yc, Jx, Jy, Jxy;   // Jx, Jy, Jxy about the axes
    };
    const TCase cases[] = {
        // Integral of x*y over the triangle (0,0) (1,0) (0,1) is 1/24.
        {{{0, 0}, {1, 0}, {0, 1}}, 0.5, 1.0 / 3, 1.0 / 3, 1.0 / 12, 1.0 / 12, 1.0 / 24},
        // (0,0) (1,0) (1,1): x*y integrates to 1/8.
        {{{0, 0}, {1, 0}, {1, 1}}, 0.5, 2.0 / 3, 1.0 / 3, 1.0 / 12, 0.25, 0.125},
        // Moved off the axes and drawn clockwise: (2,3) (2,5) (6,3), legs 4
        // along x and 2 along y; about its centroid b h^3/36, h b^3/36 and
        // -b^2 h^2/72.
        {{{2, 3}, {2, 5}, {6, 3}}, 4, 10.0 / 3, 11.0 / 3, 32.0 / 36 + 4 * 121.0 / 9, 128.0 / 36 + 4 * 100.0 / 9,
         -64.0 / 72 + 4 * 110.0 / 9},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase &c = cases[i];
        T2DElemList l;
        l.AddLine(c.P[0], c.P[1]);
        l.AddLine(c.P[1], c.P[2]);
        l.AddLine(c.P[2], c.P[0]);
        const TVMCHParameters p = Calc(l);
        EXPECT_NEAR(p.A, c.A, 1e-12) << i;
        EXPECT_NEAR(p.Xc, c.Xc, 1e-12) << i;
        EXPECT_NEAR(p.Yc, c.Yc, 1e-12) << i;
        EXPECT_NEAR(p.Sy, c.A * c.Xc, 1e-12) << i;
        EXPECT_NEAR(p.Sx, c.A * c.Yc, 1e-12) << i;
        EXPECT_NEAR(p.Jx, c.Jx, 1e-10) << i;
        EXPECT_NEAR(p.Jy, c.Jy, 1e-10) << i;
        EXPECT_NEAR(p.Jxy, c.Jxy, 1e-10) << i;
    }
}

// Holes count negatively, whichever way the hole and the outer contour are
// drawn and whatever comes first; an island inside the hole counts again.
TEST(VMCHCalculator, HolesSubtractIslandsAddAgain)
{
    for (int form = 0; form < 4; ++form) {
        T2DElemList l;
        if (form & 1)
            AddRect(l, 2, 3, 6, 5, (form & 2) != 0);
        AddRect(l, 0, 0, 10, 10, (form & 2) == 0);
        if (!(form & 1))
            AddRect(l, 2, 3, 6, 5, (form & 2) != 0);
        // The square minus the 4 x 2 hole centred at (4, 4).
        const double A = 100 - 8;
        const double Sy = 100 * 5 - 8 * 4, Sx = 100 * 5 - 8 * 4;
        const double Jx = (1000.0 / 3) * 10 - (8 * 4.0 / 12 + 8 * 16);
        const double Jy = (1000.0 / 3) * 10 - (8 * 16.0 / 12 + 8 * 16);
        const double Jxy = 2500 - 8 * 16;
        const TVMCHParameters p = Calc(l);
        EXPECT_NEAR(p.A, A, 1e-9) << form;
        EXPECT_NEAR(p.Sy, Sy, 1e-9) << form;
        EXPECT_NEAR(p.Sx, Sx, 1e-9) << form;
        EXPECT_NEAR(p.Jx, Jx, 1e-9) << form;
        EXPECT_NEAR(p.Jy, Jy, 1e-9) << form;
        EXPECT_NEAR(p.Jxy, Jxy, 1e-9) << form;
        EXPECT_NEAR(p.Xc, Sy / A, 1e-12) << form;
        EXPECT_NEAR(p.Wx, Jx / 10, 1e-9) << form;

        // An island inside the hole, and a circular hole beside it.
        AddRect(l, 3, 3.5, 4, 4.5, form & 1);
        l.AddCircle(7, 7, 1);
        EXPECT_NEAR(TVMCHCalculator().CalcArea(l), A + 1 - Pi, 1e-9) << form;
    }
}

// Circles are split into half arcs and integrated exactly: a disc and an
// annulus anywhere, drawn either way, against their closed forms.
TEST(VMCHCalculator, CirclesAndAnnuliAreExact)
{
    struct TCase
    {
        T2DPoint C;
        double R, Hole;   // Hole 0: a disc
    };
    const TCase cases[] = {{{0, 0}, 10, 0}, {{0, 50}, 10, 0}, {{3, 4}, 2.5, 0}, {{5, -7}, 10, 4}, {{-120, 80}, 0.5, 0.2}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase &c = cases[i];
        for (bool dir : {false, true}) {
            T2DElemList l;
            l.AddCircle(c.C, c.R)->Dir = dir;
            if (c.Hole > 0)
                l.AddCircle(c.C, c.Hole)->Dir = !dir;
            const double A = Pi * (c.R * c.R - c.Hole * c.Hole);
            const double J = Pi / 4 * (std::pow(c.R, 4) - std::pow(c.Hole, 4));
            const T2DPoint r{c.R, c.R};
            ExpectParams(Calc(l), FromCentroidal(A, c.C.x, c.C.y, J, J, 0, c.C - r, c.C + r),
                         "case " + std::to_string(i) + " dir " + std::to_string(dir));
        }
    }
    // The centroids of the two half arcs lie 4R/(3 pi) below and above the
    // centre: the disc of radius 10 at (0, 50) has Sx = 100 pi * 50.
    T2DElemList l;
    l.AddCircle(0, 50, 10);
    const TVMCHParameters p = Calc(l);
    EXPECT_NEAR(p.A, 100 * Pi, 1e-9);
    EXPECT_NEAR(p.Sx, 100 * Pi * 50, 1e-7);
    EXPECT_NEAR(p.Sy, 0, 1e-9);
}

// Arcs of both directions inside contours: a half disc, a square with a
// semicircular notch, and a rounded rectangle, against their closed forms.
TEST(VMCHCalculator, ArcsOfBothDirectionsAreExact)
{
    {
        // Half disc of radius 2 above the x axis, the arc first and clockwise.
        T2DElemList l;
        l.AddArc({-2, 0}, {2, 0}, {0, 0}, false);
        l.AddLine(-2, 0, 2, 0);
        const double A = 2 * Pi, yc = 8 / (3 * Pi);
        ExpectParams(Calc(l), FromCentroidal(A, 0, yc, Pi * 2 - A * yc * yc, 2 * Pi, 0, {-2, 0}, {2, 2}), "half disc");
    }
    {
        // The top edge of the 10 x 10 square dips into a half circle of
        // radius 2 around (5, 10): a clockwise arc in a counter-clockwise
        // contour.
        T2DElemList l;
        l.AddLine(0, 0, 10, 0);
        l.AddLine(10, 0, 10, 10);
        l.AddLine(10, 10, 7, 10);
        l.AddArc({7, 10}, {3, 10}, {5, 10}, false);
        l.AddLine(3, 10, 0, 10);
        l.AddLine(0, 10, 0, 0);
        const double a = 2 * Pi, yn = 10 - 8 / (3 * Pi);   // the notch and its centroid
        const TVMCHParameters p = Calc(l);
        EXPECT_NEAR(p.A, 100 - a, 1e-9);
        EXPECT_NEAR(p.Sy, 500 - a * 5, 1e-9);
        EXPECT_NEAR(p.Sx, 500 - a * yn, 1e-9);
        // The notch's own Jx about its diameter is pi r^4 / 8; moved to
        // y = 10 by the parallel-axis rule through its centroid.
        const double notchJx = (2 * Pi - a * (10 - yn) * (10 - yn)) + a * yn * yn;
        EXPECT_NEAR(p.Jx, 10000.0 / 3 - notchJx, 1e-8);
        EXPECT_NEAR(p.Jy, 10000.0 / 3 - (2 * Pi + a * 25), 1e-8);
        EXPECT_NEAR(p.Jxy, 2500 - a * 5 * yn, 1e-8);
    }
    {
        // A 10 x 6 rectangle with corners rounded to radius 2, centred at
        // (5, 3): the square corners less the quarter discs.
        T2DElemList l;
        l.AddRoundRect(0, 0, 10, 6, 2);
        const double r = 2, q = Pi * r * r / 4;               // one quarter disc
        const double A = 60 - 4 * (r * r - q);
        // Each cut-off corner piece (the square r x r less the quarter disc),
        // measured from its corner: x^2 integrates to r^4 - 5 pi r^4 / 16,
        // x to 5 r^3 / 6 - pi r^3 / 4.
        const double r4 = r * r * r * r, r3 = r * r * r;
        const double cut = r4 - 5 * Pi * r4 / 16;
        const double d = (5 * r3 / 6 - Pi * r3 / 4) / (r * r - q);   // its centroid from the corner
        const double cutCentroidal = cut - (r * r - q) * d * d;
        const double jcx = 10 * 216.0 / 12 - 4 * (cutCentroidal + (r * r - q) * (3 - d) * (3 - d));
        const double jcy = 6 * 1000.0 / 12 - 4 * (cutCentroidal + (r * r - q) * (5 - d) * (5 - d));
        ExpectParams(Calc(l), FromCentroidal(A, 5, 3, jcx, jcy, 0, {0, 0}, {10, 6}), "rounded rectangle", 1e-8);
    }
}

// Arcs anywhere, of any sweep and direction, give what the same contour
// gives with its arcs replaced by many short chords.
TEST(VMCHCalculator, ArcsAgreeWithFineChords)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int round = 0; round < 12; ++round) {
        // A star of 5 to 8 points around (cx, cy), every other edge an arc
        // bulging in or out.
        // Near the origin, so that the centroidal values do not drown in
        // the cancellation of much larger ones.
        const T2DPoint c{u(rng) * 20, u(rng) * 20};
        const int n = 5 + round % 4;
        std::vector<T2DPoint> pts;
        for (int i = 0; i < n; ++i)
            pts.push_back(PolarPoint2D(c, 10 + 5 * u(rng), 2 * Pi * i / n));
        T2DElemList arcs, chords;
        for (int i = 0; i < n; ++i) {
            const T2DPoint a = pts[size_t(i)], b = pts[size_t((i + 1) % n)];
            if (i % 2) {
                arcs.AddLine(a, b);
                chords.AddLine(a, b);
                continue;
            }
            const T2DPoint m = Middle2D(a, b), dir = (b - a) * (1 / Distance2D(a, b));
            const T2DArc *arc = arcs.AddArc3(a, m + dir.PerpCW() * (3 * u(rng)), b);
            ASSERT_NE(arc, nullptr);
            const int steps = 400;
            const double w = arc->ArcAngle(), t0 = arc->Pos1Angle(), r = arc->ArcRadius();
            T2DPoint prev = a;
            for (int k = 1; k <= steps; ++k) {
                const T2DPoint next = k == steps ? b
                                                 : PolarPoint2D(arc->Center, r,
                                                                t0 + (arc->ArcDir ? 1 : -1) * w * k / steps);
                chords.AddLine(prev, next);
                prev = next;
            }
        }
        const TVMCHParameters pa = Calc(arcs), pc = Calc(chords);
        ASSERT_GT(pa.A, 0);
        // The chords miss a sliver along each arc; the second moments are
        // sums of much larger terms of both signs, so each value is held to
        // the size of its terms: A, A*L, A*L^2 with L the reach from the
        // origin.
        const double L = Length2D(c) + 20, a = pa.A;
        const double scales[] = {a, L, L, a * L, a * L, a * L * L, a * L * L, a * L * L, a * L * L, a * L * L, a * L * L};
        for (size_t i = 0; i < std::size(scales); ++i)
            EXPECT_NEAR(pa.*Fields[i], pc.*Fields[i], 1e-5 * scales[i]) << "round " << round << ": " << FieldNames[i];
    }
}

// What closes no region gives zeros, never NaN, and the input is left as it
// was.
TEST(VMCHCalculator, NothingClosedGivesZerosAndTheInputStays)
{
    const std::vector<std::pair<const char *, std::function<void(T2DElemList &)>>> forms = {
        {"empty", [](T2DElemList &) {}},
        {"open polyline",
         [](T2DElemList &L) {
             L.AddLine(0, 0, 10, 0);
             L.AddLine(10, 0, 10, 10);
         }},
        {"a single arc whose ends meet", [](T2DElemList &L) { L.AddArc({1, 0}, {1, 0.0005}, {0, 0}, true); }},
        {"a line there and back",
         [](T2DElemList &L) {
             L.AddLine(0, 0, 10, 5);
             L.AddLine(10, 5, 0, 0);
         }},
        {"an empty entry and an ellipse",
         [](T2DElemList &L) {
             L.Add(nullptr);
             auto *e = new T2DEllipse;
             e->Center = {3, 3};
             e->MajorRadius = 2;
             e->MinorRadius = 1;
             L.Add(e);
         }},
    };
    for (const auto &[name, build] : forms) {
        T2DElemList l;
        build(l);
        const std::string before = Describe(l);
        const TVMCHParameters p = Calc(l);
        for (int i = 0; i < 15; ++i) {
            EXPECT_TRUE(std::isfinite(p.*Fields[i])) << name << ": " << FieldNames[i];
            EXPECT_NEAR(p.*Fields[i], 0, 1e-6) << name << ": " << FieldNames[i];
        }
        EXPECT_EQ(Describe(l), before) << name;
    }

    // A list that only refers to someone else's elements keeps them as they
    // were, direction included.
    T2DElemList owner;
    AddRect(owner, 0, 0, 2, 2, false);
    owner.AddCircle(1, 1, 0.5);
    T2DElemList refs;
    refs.SetOwnsObjects(false);
    refs.AddList(owner, false);
    const std::string before = Describe(owner);
    EXPECT_NEAR(TVMCHCalculator().CalcArea(refs), 4 - Pi / 4, 1e-12);
    EXPECT_EQ(Describe(owner), before);
    EXPECT_FALSE(refs.OwnsObjects());
    for (int i = 0; i < refs.Count(); ++i)
        EXPECT_EQ(refs.Objects(i), owner.Objects(i));
}

// Contours that touch, share edges or corners, are drawn twice, or carry
// elements around the tolerance still give the area they enclose, whatever
// the order and direction of the elements.
TEST(VMCHCalculator, TouchingContoursAndTinyElements)
{
    struct TCase
    {
        const char *Name;
        std::function<void(T2DElemList &)> Build;
        double Area;
    };
    const TCase cases[] = {
        {"sharing an edge",
         [](T2DElemList &L) {
             AddRect(L, 0, 0, 10, 10, true);
             AddRect(L, 10, 0, 20, 10, false);
         },
         200},
        {"sharing a corner",
         [](T2DElemList &L) {
             AddRect(L, 0, 0, 10, 10, true);
             AddRect(L, 10, 10, 20, 20, true);
         },
         200},
        // The hole touches the outline at its own first point.
        {"a circular hole inscribed in the square",
         [](T2DElemList &L) {
             AddRect(L, 0, 0, 10, 10, true);
             L.AddCircle(5, 5, 5);
         },
         100 - 25 * Pi},
        {"a square hole touching the outline along an edge",
         [](T2DElemList &L) {
             AddRect(L, 0, 0, 10, 10, true);
             AddRect(L, 0, 2, 4, 6, true);
         },
         84},
        {"corners cut by chamfers around the tolerance",
         [](T2DElemList &L) {
             for (int i = 0; i < 2; ++i) {
                 const double t = i ? 0.0007 : 0.0012, x = i * 10;
                 L.AddLine(x, 0, x + 10 - t, 0);
                 L.AddLine(x + 10 - t, 0, x + 10, t);
                 L.AddLine(x + 10, t, x + 10, 10);
                 L.AddLine(x + 10, 10, x, 10);
                 L.AddLine(x, 10, x, 0);
             }
         },
         200},
    };
    std::mt19937 rng(9);
    for (const TCase &c : cases) {
        for (int round = 0; round < 8; ++round) {
            T2DElemList l;
            c.Build(l);
            if (round > 0) {
                std::vector<T2DElement *> items(l.begin(), l.end());
                std::shuffle(items.begin(), items.end(), rng);
                l.SetOwnsObjects(false);
                l.Clear();
                l.SetOwnsObjects(true);
                for (T2DElement *e : items) {
                    if (rng() & 1)
                        e->InvertDirection();
                    l.Add(e);
                }
            }
            EXPECT_NEAR(TVMCHCalculator().CalcArea(l), c.Area, 1e-5) << c.Name << " round " << round;
        }
    }

    // A contour drawn twice has no defined share; nothing breaks.
    T2DElemList twice;
    AddRect(twice, 0, 0, 10, 10, true);
    AddRect(twice, 0, 0, 10, 10, false);
    twice.AddCircle(20, 5, 3);
    twice.AddCircle(20, 5, 3);
    const TVMCHParameters p = Calc(twice);
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(std::isfinite(p.*Fields[i])) << FieldNames[i];
}

// Regions whose contours close only within the tolerance give the same
// area wherever they stand: a gap left open at a joint must not count as
// much as its distance from the origin. Each is put in order in every
// rotation of its list, either way round, where it is drawn and moved by as
// much as 1e6; the section properties' area and centroid, and the contours that
// OrderContourList and AddAndOrder make, are held to the region.
TEST(VMCHCalculator, RegionClosedWithinTheToleranceAnywhere)
{
    struct TCase
    {
        const char *Name;
        std::function<void(T2DElemList &)> Build;
        double Area, Xc, Yc;   // the centroid where the area counts
    };
    const TCase cases[] = {
        // A square smaller than the tolerance, every joint exact: each line
        // closes on itself within the tolerance, and so does the whole.
        {"a square of 0.6 tolerances",
         [](T2DElemList &L) {
             const double a = 0, b = 0.000597;
             L.AddLine(a, a, b, a);
             L.AddLine(b, a, b, b);
             L.AddLine(b, b, a, b);
             L.AddLine(a, b, a, a);
         },
         0.000597 * 0.000597, 0, 0},
        // The same as a user's file held it, at about (1e6, 1e6): 1,194 mm2
        // when the joints were left out.
        {"the square read at (999961, 999958)",
         [](T2DElemList &L) {
             const double x1 = 999961.08593962679, x2 = 999961.08653670654;
             const double y1 = 999958.52175352897, y2 = 999958.52235060872;
             L.AddLine(x1, y1, x2, y1);
             L.AddLine(x2, y1, x2, y2);
             L.AddLine(x2, y2, x1, y2);
             L.AddLine(x1, y2, x1, y1);
         },
         (999961.08653670654 - 999961.08593962679) * (999958.52235060872 - 999958.52175352897), 0, 0},
        {"a rectangle whose every joint misses by 0.8 tolerances",
         [](T2DElemList &L) {
             const double g = 0.0008;
             L.AddLine(0, 0, 100 - g, 0);
             L.AddLine(100, g, 100, 50);
             L.AddLine(100 - g, 50, 0, 50 - g);
             L.AddLine(0, 50 - g, 0, g);
         },
         5000, 50, 25},
        {"an arched top whose ends miss by half a tolerance",
         [](T2DElemList &L) {
             L.AddLine(0, 0, 80, 0);
             L.AddLine(80, 0, 80, 30);
             L.AddArc(T2DPoint{80, 30.0005}, T2DPoint{0, 30.0005}, T2DPoint{40, 30.0005}, true);
             L.AddLine(0, 30, 0, 0);
         },
         2400 + Pi * 800, 40, (2400 * 15 + Pi * 800 * (30 + 160 / (3 * Pi))) / (2400 + Pi * 800)},
        {"two squares with a slit of 0.6 tolerances between them",
         [](T2DElemList &L) {
             L.AddRectangle(0, 0, 20, 20);
             L.AddRectangle(20.0006, 0, 40, 20);
         },
         800, 20, 10},
    };
    const T2DPoint moves[] = {{0, 0}, {1e5, -2.5e5}, {999961.08593962679, 999958.52175352897}, {-7e5, 1e6}};
    for (const TCase &c : cases) {
        T2DElemList src;
        c.Build(src);
        const double bound = GeomAccuracy * src.ObjLength() + 1e-9;
        const int n = src.Count();
        for (const T2DPoint &m : moves)
            for (int k = 0; k < 2 * n; ++k) {
                const std::string what = std::string(c.Name) + " at (" + std::to_string(m.x) + ", " +
                                         std::to_string(m.y) + "), order " + std::to_string(k);
                T2DElemList l;
                for (int i = 0; i < n; ++i)
                    l.Add(src.Objects((k + i) % n)->MakeCopy());
                if (k >= n)
                    l.InvertDirection();
                l.Move(m);
                const TVMCHParameters p = Calc(l);
                EXPECT_NEAR(p.A, c.Area, bound) << what;
                if (c.Area > 1) {
                    EXPECT_NEAR(p.Xc, m.x + c.Xc, 1e-3) << what;
                    EXPECT_NEAR(p.Yc, m.y + c.Yc, 1e-3) << what;
                }
                TContoursList list;
                list.AddAndOrder(l);
                double got = 0;
                const T2DPoint ref = FirstPoint(l);
                for (int i = 0; i < list.Count(); ++i)
                    got += SignedArea(*list.Contour(i), false, ref);
                EXPECT_NEAR(got, c.Area, bound) << what << ": AddAndOrder";
                TContoursList::OrderContourList(l);
                EXPECT_NEAR(SignedArea(l, false, ref), c.Area, bound) << what << ": OrderContourList";
            }
    }
}

} // namespace
