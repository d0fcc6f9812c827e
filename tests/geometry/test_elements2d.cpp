#include "geometry/GLDraw.h"
#include "geometry/Geometry2DElements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {


double Deg(double d)
{
    return d * Pi / 180;
}

void ExpectPoint(const T2DPoint &got, const T2DPoint &want, double tol = 1e-9)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

T2DArc Arc(T2DPoint p1, T2DPoint p2, T2DPoint c, bool ccw)
{
    return T2DArc(p1, p2, c, ccw);
}

// Kinds that have no class of their own here: an unknown element and a stand-in
// for a list (the dispatch looks only at the kind).
class TBareElement : public T2DElement
{
public:
    explicit TBareElement(T2DElementType Kind) : T2DElement(Kind) {}
    std::unique_ptr<T2DElement> NewInstance() const override { return std::make_unique<TBareElement>(FElType); }
    void Assign(const T2DElement &) override {}
    void Approximate(double, TVectorList &, double) const override {}
    double ObjLength() const override { return 0; }
    T2DPoint ClosestPoint(const T2DPoint &P) const override { return P; }
    void Transform(const T2DMatrix &) override {}
};

// Records the drawing calls; optionally throws on the n-th vertex.
class TRecorder : public IGLDraw
{
public:
    struct TCall
    {
        char Kind;   // 'B'egin, 'E'nd, 'V'ertex
        uint32_t Mode;
        T2DPoint P;
    };
    std::vector<TCall> Calls;
    int ThrowAtVertex = -1;

    void Begin(TGLBeginMode Mode) override { Calls.push_back({'B', Mode, {0, 0}}); }
    void End() override { Calls.push_back({'E', 0, {0, 0}}); }
    void Vertex2d(double x, double y) override
    {
        if (ThrowAtVertex == VertexCount())
            throw std::runtime_error("vertex");
        Calls.push_back({'V', 0, {x, y}});
    }
    void Vertex3d(double x, double y, double) override { Vertex2d(x, y); }

    int VertexCount() const
    {
        int n = 0;
        for (const TCall &c : Calls)
            n += c.Kind == 'V';
        return n;
    }
    std::vector<T2DPoint> Vertices() const
    {
        std::vector<T2DPoint> r;
        for (const TCall &c : Calls)
            if (c.Kind == 'V')
                r.push_back(c.P);
        return r;
    }
    // Begin(mode), the vertices, End — and nothing else.
    void ExpectOnePrimitive(TGLBeginMode Mode, int Vertices) const
    {
        ASSERT_EQ(Calls.size(), size_t(Vertices) + 2);
        EXPECT_EQ(Calls.front().Kind, 'B');
        EXPECT_EQ(Calls.front().Mode, uint32_t(Mode));
        EXPECT_EQ(Calls.back().Kind, 'E');
        EXPECT_EQ(VertexCount(), Vertices);
    }
};

// ---------------------------------------------------------------------------
// Arc angles

TEST(T2DArc, ArcAngleFollowsDirection)
{
    struct Case
    {
        T2DPoint p1, p2;
        bool ccw;
        double angle;
    } cases[] = {
        {{1, 0}, {0, 1}, true, Pi / 2},
        {{1, 0}, {0, 1}, false, 3 * Pi / 2},
        {{0, 1}, {1, 0}, false, Pi / 2},
        {{0, 1}, {1, 0}, true, 3 * Pi / 2},
        {{1, 0}, {-1, 0}, true, Pi},
        {{1, 0}, {-1, 0}, false, Pi},
        {{1, 0}, {1, 0}, true, 0},      // ends that meet sweep nothing, not a full turn
        {{1, 0}, {1, 0.0005}, false, 0.0005},
    };
    for (const Case &c : cases) {
        const T2DArc a = Arc(c.p1, c.p2, {0, 0}, c.ccw);
        EXPECT_NEAR(a.ArcAngle(), c.angle, 1e-6) << c.p1.x << "," << c.p1.y << " ccw=" << c.ccw;
        EXPECT_NEAR(a.ObjLength(), c.angle, 1e-6);
    }
}

TEST(T2DArc, AngleOnArcAcrossZero)
{
    const T2DArc ccw = Arc(PolarPoint2D({0, 0}, 2, Deg(350)), PolarPoint2D({0, 0}, 2, Deg(10)), {0, 0}, true);
    EXPECT_TRUE(ccw.AngleOnArc(0));
    EXPECT_TRUE(ccw.AngleOnArc(Deg(355)));
    EXPECT_TRUE(ccw.AngleOnArc(Deg(-5)));
    EXPECT_TRUE(ccw.AngleOnArc(Deg(5) + 4 * Pi));   // whole turns removed
    EXPECT_FALSE(ccw.AngleOnArc(Deg(180)));
    EXPECT_FALSE(ccw.AngleOnArc(Deg(20)));

    // The same ends clockwise cover the other side.
    const T2DArc cw = Arc(ccw.Pos1, ccw.Pos2, {0, 0}, false);
    EXPECT_TRUE(cw.AngleOnArc(Deg(180)));
    EXPECT_TRUE(cw.AngleOnArc(Deg(20)));
    EXPECT_FALSE(cw.AngleOnArc(0));
    EXPECT_FALSE(cw.AngleOnArc(Deg(355)));
}

TEST(T2DArc, AngleOnArcMargins)
{
    // A direction passes up to 1e-10 rad beyond either end, not more.
    for (const bool ccw : {true, false}) {
        const T2DArc a = Arc(PolarPoint2D({3, 4}, 5, Deg(30)), PolarPoint2D({3, 4}, 5, Deg(120)), {3, 4}, ccw);
        const double s = ccw ? 1 : -1;   // outward beyond Pos1 is -s, beyond Pos2 +s
        EXPECT_TRUE(a.AngleOnArc(Deg(30) - s * 0.5e-10)) << ccw;
        EXPECT_FALSE(a.AngleOnArc(Deg(30) - s * 1e-9)) << ccw;
        EXPECT_TRUE(a.AngleOnArc(Deg(120) + s * 0.5e-10)) << ccw;
        EXPECT_FALSE(a.AngleOnArc(Deg(120) + s * 1e-9)) << ccw;
    }
    // The margin does not wrap below a counter-clockwise start at angle 0,
    // but does below any other start.
    const T2DArc q = Arc({1, 0}, {0, 1}, {0, 0}, true);
    EXPECT_TRUE(q.AngleOnArc(0));
    EXPECT_FALSE(q.AngleOnArc(-0.5e-10));
    const T2DArc q2 = Arc({0, 1}, {-1, 0}, {0, 0}, true);
    EXPECT_TRUE(q2.AngleOnArc(Pi / 2 - 0.5e-10));

    // An arc whose gap is below 0.001 rad: directions up to 0.001 rad before
    // the start are not unwrapped, so they fall outside.
    const double a1 = Deg(10);
    const T2DArc full = Arc(PolarPoint2D({0, 0}, 2, a1), PolarPoint2D({0, 0}, 2, a1 - 0.0005), {0, 0}, true);
    EXPECT_FALSE(full.AngleOnArc(a1 - 0.0003));   // in the gap
    EXPECT_FALSE(full.AngleOnArc(a1 - 0.0007));
    EXPECT_TRUE(full.AngleOnArc(a1 - 0.002));
    EXPECT_TRUE(full.AngleOnArc(a1 + Pi));
    // The same ends clockwise: a sliver of 0.0005 rad takes in its own
    // directions, not those past its end (with a huge radius they lie far
    // from it).
    const T2DArc sliver = Arc(full.Pos1, full.Pos2, {0, 0}, false);
    EXPECT_TRUE(sliver.AngleOnArc(a1 - 0.0003));
    EXPECT_FALSE(sliver.AngleOnArc(a1 - 0.0007));
    EXPECT_FALSE(sliver.AngleOnArc(a1 - 0.002));
    EXPECT_FALSE(sliver.AngleOnArc(a1 + Pi));
}

TEST(T2DArc, PointOnCircleOnArc)
{
    const T2DArc a = Arc({1, 0}, {0, 1}, {0, 0}, true);
    EXPECT_TRUE(a.PointOnCircleOnArc(PolarPoint2D({0, 0}, 1, Deg(45))));
    EXPECT_FALSE(a.PointOnCircleOnArc(PolarPoint2D({0, 0}, 1, Deg(200))));
    // Ends always count, whatever the orientation test would say.
    const T2DArc cw = Arc({1, 0}, {0, 1}, {0, 0}, false);
    EXPECT_TRUE(cw.PointOnCircleOnArc({1.0009, 0.0009}));
    EXPECT_TRUE(cw.PointOnCircleOnArc({0.0009, 1}));
    EXPECT_FALSE(cw.PointOnCircleOnArc(PolarPoint2D({0, 0}, 1, Deg(45))));
    EXPECT_TRUE(cw.PointOnCircleOnArc(PolarPoint2D({0, 0}, 1, Deg(200))));
}

TEST(T2DArc, MiddlePointCentreAndThreePoints)
{
    ExpectPoint(Arc({1, 0}, {0, 1}, {0, 0}, true).ArcCenter(), PolarPoint2D({0, 0}, 1, Deg(45)));
    ExpectPoint(Arc({1, 0}, {0, 1}, {0, 0}, false).ArcCenter(), PolarPoint2D({0, 0}, 1, Deg(225)));

    T2DArc c = Arc({1, 0}, {0, 1}, {5, 5}, true);
    c.CalcCenter(Pi / 2);
    ExpectPoint(c.Center, {0, 0});
    c.ArcDir = false;
    c.CalcCenter(Pi / 2);
    ExpectPoint(c.Center, {1, 1});

    // The direction follows the middle point whatever ArcDir was before.
    for (bool before : {false, true}) {
        T2DArc a;
        a.ArcDir = before;
        ASSERT_TRUE(a.From3Points({1, 0}, {0, 1}, {-1, 0}));
        EXPECT_TRUE(a.ArcDir);
        ExpectPoint(a.Center, {0, 0});
        ASSERT_TRUE(a.From3Points({1, 0}, {0, -1}, {-1, 0}));
        EXPECT_FALSE(a.ArcDir);
    }
    // Half turns, short arcs and arcs close to a full turn, either way.
    struct Mid
    {
        double from, to;
        bool ccw;
        double mid;
    } mids[] = {
        {0, 180, true, 90},  {0, 180, false, 270}, {10, 190, true, 100}, {350, 10, true, 0},
        {350, 10, false, 180}, {20, 19.9, true, 199.95}, {20, 19.9, false, 19.95}, {90, 0, true, 225},
    };
    for (const Mid &m : mids) {
        const T2DPoint c{-4, 7};
        const T2DArc a = Arc(PolarPoint2D(c, 3, Deg(m.from)), PolarPoint2D(c, 3, Deg(m.to)), c, m.ccw);
        ExpectPoint(a.ArcCenter(), PolarPoint2D(c, 3, Deg(m.mid)), 1e-12);
    }
    // Ends that meet sweep almost nothing, on the ArcDir side of Pos1.
    const T2DArc tiny = Arc({1, 0}, {1, -0.0002}, {0, 0}, true);
    ExpectPoint(tiny.ArcCenter(), PolarPoint2D({0, 0}, 1, tiny.ArcAngle() / 2), 1e-12);

    // No circle: the arc stays as it was.
    T2DArc a = Arc({7, 7}, {8, 8}, {9, 9}, true);
    EXPECT_FALSE(a.From3Points({0, 0}, {1, 1}, {2, 2}));
    EXPECT_FALSE(a.From3Points({0, 0}, {0.0005, 0}, {2, 2}));
    ExpectPoint(a.Pos1, {7, 7});
    ExpectPoint(a.Center, {9, 9});
    EXPECT_TRUE(a.ArcDir);
}

// ---------------------------------------------------------------------------
// Bounds, nearest points, parametrisation

TEST(T2DElement, Gabarits)
{
    struct Case
    {
        T2DArc arc;
        T2DPoint mn, mx;
    };
    const Case cases[] = {
        {Arc({1, 0}, {-1, 0}, {0, 0}, true), {-1, 0}, {1, 1}},    // upper half: (0, 1) added, (0, -1) not
        {Arc({1, 0}, {-1, 0}, {0, 0}, false), {-1, -1}, {1, 0}},  // lower half
        {Arc({0, 1}, {0, -1}, {0, 0}, true), {-1, -1}, {0, 1}},   // left half
        {Arc({0, -1}, {0, 1}, {0, 0}, true), {0, -1}, {1, 1}},    // right half, passing angle 0
        // No axis point within 30..60 degrees: the box of the ends.
        {Arc(PolarPoint2D({2, 3}, 2, Deg(30)), PolarPoint2D({2, 3}, 2, Deg(60)), {2, 3}, true),
         {2 + 2 * std::cos(Deg(60)), 3 + 2 * std::sin(Deg(30))},
         {2 + 2 * std::cos(Deg(30)), 3 + 2 * std::sin(Deg(60))}},
        // Ends on the axes: the quarter and its three-quarter complement.
        {Arc({1, 0}, {0, 1}, {0, 0}, true), {0, 0}, {1, 1}},
        {Arc({1, 0}, {0, 1}, {0, 0}, false), {-1, -1}, {1, 1}},
        {Arc({5, 2}, {2, -1}, {2, 2}, false), {2, -1}, {5, 2}},
        // Clockwise from 80 to 100 degrees passes 0, -90 and 180 but not 90.
        {Arc(PolarPoint2D({0, 0}, 1, Deg(80)), PolarPoint2D({0, 0}, 1, Deg(100)), {0, 0}, false),
         {-1, -1}, {1, std::sin(Deg(80))}},
        // A gap of 0.0005 rad just below 90 degrees: the axis point is outside.
        {Arc(PolarPoint2D({0, 0}, 1, Deg(90)), PolarPoint2D({0, 0}, 1, Deg(90) - 0.0005), {0, 0}, true),
         {-1, -1}, {1, 1}},
        {Arc(PolarPoint2D({0, 0}, 1, Deg(90) + 0.0002), PolarPoint2D({0, 0}, 1, Deg(90) - 0.0003), {0, 0}, true),
         {-1, -1}, {1, std::cos(0.0002)}},
        // -90 degrees is passed by the arc from 250 to 290 degrees.
        {Arc(PolarPoint2D({0, 0}, 1, Deg(250)), PolarPoint2D({0, 0}, 1, Deg(290)), {0, 0}, true),
         {std::cos(Deg(250)), -1}, {std::cos(Deg(290)), std::sin(Deg(290))}},
    };
    for (const Case &c : cases) {
        T2DPoint mn, mx;
        c.arc.Gabarits(mn, mx);
        ExpectPoint(mn, c.mn);
        ExpectPoint(mx, c.mx);
    }

    T2DPoint mn, mx;
    T2DLine({3, -1}, {-2, 4}).Gabarits(mn, mx);
    ExpectPoint(mn, {-2, -1});
    ExpectPoint(mx, {3, 4});
    T2DCircle({1, 2}, 3).Gabarits(mn, mx);
    ExpectPoint(mn, {-2, -1});
    ExpectPoint(mx, {4, 5});
    TBareElement(etUnknown).Gabarits(mn, mx);
    ExpectPoint(mn, {-1, -1});
    ExpectPoint(mx, {1, 1});

    const T2DRect r = T2DCircle({1, 2}, 3).Rect();
    EXPECT_EQ(r.Left, -2);
    EXPECT_EQ(r.Bottom, -1);
    EXPECT_EQ(r.Right, 4);
    EXPECT_EQ(r.Top, 5);
    ExpectPoint(T2DCircle({1, 2}, 3).Size(), {6, 6});
}

TEST(T2DElement, ClosestPoint)
{
    const T2DLine l({0, 0}, {10, 0});
    ExpectPoint(l.ClosestPoint({4, 3}), {4, 0});
    ExpectPoint(l.ClosestPoint({-4, 3}), {0, 0});
    ExpectPoint(l.ClosestPoint({14, -3}), {10, 0});
    EXPECT_DOUBLE_EQ(l.DistanceToPoint({4, 3}), 3);

    const T2DArc a = Arc({1, 0}, {0, 1}, {0, 0}, true);
    ExpectPoint(a.ClosestPoint({2, 2}), PolarPoint2D({0, 0}, 1, Deg(45)));
    ExpectPoint(a.ClosestPoint({3, -1}), {1, 0});
    ExpectPoint(a.ClosestPoint({-1, 3}), {0, 1});
    ExpectPoint(a.ClosestPoint({-1, -1}), {0, 1});   // equally near: Pos2
    ExpectPoint(a.ClosestPoint({1, 0}), {1, 0});     // at the ends
    ExpectPoint(a.ClosestPoint({0, 1}), {0, 1});
    // At the centre the direction is angle 0: on this arc its point, else
    // the nearer end (Pos2 on a tie).
    ExpectPoint(a.ClosestPoint({0, 0}), {1, 0});
    ExpectPoint(Arc({0, 1}, {-1, 0}, {0, 0}, true).ClosestPoint({0, 0}), {-1, 0});
    ExpectPoint(Arc({-1, 0}, {0, 1}, {0, 0}, false).ClosestPoint({0, 0}), {0, 1});
    // Clockwise, and an arc of more than half a turn.
    const T2DArc cw = Arc({1, 0}, {0, 1}, {0, 0}, false);
    ExpectPoint(cw.ClosestPoint({-3, -3}), PolarPoint2D({0, 0}, 1, Deg(225)));
    ExpectPoint(cw.ClosestPoint({2, 2}), {0, 1});
    ExpectPoint(cw.ClosestPoint({2, 1.9}), {1, 0});

    // Against the definition by unwrapped angles over a ring of points, for
    // arcs of many sweeps both ways (ends on and off the axes).
    const auto onArc = [](const T2DArc &arc, double t) {
        const double a1 = arc.Pos1Angle(), a2 = arc.Pos2Angle();
        const double u = a1 - 0.001 > t ? t + 2 * Pi : t;
        const double d = a2 >= a1 ? a2 : a2 + 2 * Pi;
        return arc.ArcDir ? a1 - 1e-10 < u && u < d + 1e-10 : u < a1 + 1e-10 || u > d - 1e-10;
    };
    const auto byAngles = [&](const T2DArc &arc, const T2DPoint &p) {
        const double t = Angle2D(arc.Center, p);
        if (onArc(arc, t))
            return PolarPoint2D(arc.Center, arc.ArcRadius(), t);
        return Distance2D(p, arc.Pos1) < Distance2D(p, arc.Pos2) ? arc.Pos1 : arc.Pos2;
    };
    const T2DPoint o{10, -20};
    for (const double from : {0.0, 37.0, 90.0, 200.0})
        for (const double sweep : {1.0, 90.0, 179.0, 180.0, 181.0, 300.0, 359.0})
            for (const bool ccw : {true, false}) {
                const double to = from + (ccw ? sweep : -sweep);
                const T2DArc arc = Arc(PolarPoint2D(o, 4, Deg(from)), PolarPoint2D(o, 4, Deg(to)), o, ccw);
                for (int k = 0; k < 48; ++k)
                    for (const double r : {0.5, 4.0, 9.0}) {
                        const T2DPoint p = PolarPoint2D(o, r, Deg(7.5 * k + 0.25));
                        ExpectPoint(arc.ClosestPoint(p), byAngles(arc, p), 1e-12);
                    }
            }

    const T2DCircle c({1, 1}, 2);
    ExpectPoint(c.ClosestPoint({1, 5}), {1, 3});
    ExpectPoint(c.ClosestPoint({1.0005, 1}), {3, 1});   // at the centre: the angle-0 point

    T2DEllipse e;
    e.Center = {1, 1};
    e.MajorRadius = 4;
    e.MinorRadius = 2;
    e.MajorAxisAngle = Pi / 2;
    ExpectPoint(e.ClosestPoint({1, 10}), {1, 5}, 1e-6);
    ExpectPoint(e.ClosestPoint({-5, 1}), {-1, 1}, 1e-6);
}

TEST(T2DElement, PointOnAndNormalOn)
{
    T2DPoint p, n;
    const T2DLine l({1, 1}, {3, 1});
    ASSERT_TRUE(l.PointOn(0.25, p));
    ExpectPoint(p, {1.5, 1});
    ASSERT_TRUE(l.NormalOn(0.25, n));
    ExpectPoint(n, {0, -1});   // right of the travel direction

    for (bool ccw : {true, false}) {
        const T2DArc a = Arc({1, 0}, {0, 1}, {0, 0}, ccw);
        const double mid = ccw ? Deg(45) : Deg(-135);
        ASSERT_TRUE(a.PointOn(0.5, p));
        ExpectPoint(p, PolarPoint2D({0, 0}, 1, mid));
        ASSERT_TRUE(a.PointOn(1, p));
        ExpectPoint(p, {0, 1});
        ASSERT_TRUE(a.NormalOn(0.5, n));
        // Outward on a counter-clockwise arc, inward on a clockwise one.
        ExpectPoint(n, PolarVector2D(ccw ? 1 : -1, mid));
    }

    T2DCircle c({0, 0}, 2);
    c.Dir = false;
    ASSERT_TRUE(c.PointOn(0.25, p));
    ExpectPoint(p, {0, 2});   // counter-clockwise whatever Dir says
    EXPECT_FALSE(c.NormalOn(0.25, n));

    T2DEllipse e;
    p = {7, 7};
    EXPECT_FALSE(e.PointOn(0.5, p));
    EXPECT_FALSE(e.NormalOn(0.5, p));
    ExpectPoint(p, {7, 7});
}

// ---------------------------------------------------------------------------
// Moves, transforms, reversal, copies

TEST(T2DElement, TransformAndReflection)
{
    const T2DMatrix mirror = Make2DScale(-1, 1);
    T2DArc a = Arc({1, 0}, {0, 1}, {0, 0}, true);
    a.Transform(mirror);
    EXPECT_FALSE(a.ArcDir);
    ExpectPoint(a.Pos1, {-1, 0});
    ExpectPoint(a.ArcCenter(), PolarPoint2D({0, 0}, 1, Deg(135)));   // still the image of the same arc

    T2DCircle c({1, 0}, 2);
    c.Transform(mirror);
    EXPECT_TRUE(c.Dir);
    ExpectPoint(c.Center, {-1, 0});
    c.Transform(Multiply2DMatrix(Make2DTranslation(5, 0), Make2DRotation(Pi / 3)));
    EXPECT_TRUE(c.Dir);
    c.Transform(Make2DScale(3, 3));
    EXPECT_NEAR(c.CirRadius, 6, 1e-12);

    T2DLine l({0, 0}, {1, 0});
    l.Transform(Make2DRotation(Pi / 2));
    ExpectPoint(l.Pos2, {0, 1});
    l.Move({1, 1});
    ExpectPoint(l.Pos1, {1, 1});
    ExpectPoint(l.Pos2, {1, 2});

    T2DArc m = Arc({1, 0}, {0, 1}, {0, 0}, true);
    m.Move({2, 3});
    ExpectPoint(m.Center, {2, 3});
    ExpectPoint(m.Pos1, {3, 3});
}

TEST(T2DElement, InvertDirection)
{
    T2DLine l({0, 0}, {1, 0});
    l.InvertDirection();
    ExpectPoint(l.Pos1, {1, 0});
    T2DArc a = Arc({1, 0}, {0, 1}, {0, 0}, true);
    const T2DPoint mid = a.ArcCenter();
    a.InvertDirection();
    EXPECT_FALSE(a.ArcDir);
    ExpectPoint(a.Pos1, {0, 1});
    ExpectPoint(a.ArcCenter(), mid);   // the same arc, walked back
    a.InvertDir();
    ExpectPoint(a.ArcCenter(), Negate2D(mid));   // the complement
    T2DCircle c;
    c.InvertDirection();
    EXPECT_TRUE(c.Dir);
}

TEST(T2DElement, CopiesAndAssign)
{
    TBareElement marker(etUnknown);
    T2DArc a = Arc({1, 0}, {0, 1}, {0, 0}, true);
    a.Data = &marker;
    a.Tag = Variant(QStringLiteral("name"));
    a.SetColor(0x00FF00);
    const std::unique_ptr<T2DElement> copy = a.MakeCopy();
    ASSERT_TRUE(copy->IsArc());
    EXPECT_EQ(copy->Data, &marker);
    EXPECT_EQ(copy->Tag, a.Tag);
    EXPECT_EQ(copy->Color(), 0x00FF00u);
    EXPECT_EQ(copy->Owner(), nullptr);
    ExpectPoint(copy->AsArc().Center, {0, 0});
    EXPECT_TRUE(copy->AsArc().ArcDir);

    // Another class is ignored without an error.
    T2DLine l({5, 5}, {6, 6});
    l.Assign(a);
    ExpectPoint(l.Pos1, {5, 5});
    EXPECT_EQ(l.Data, nullptr);
    EXPECT_EQ(l.Color(), NoElementColor);

    T2DEllipse e;
    e.Center = {1, 2};
    e.MajorRadius = 3;
    e.MinorRadius = 1;
    e.MajorAxisAngle = 0.5;
    e.Dir = true;
    const std::unique_ptr<T2DElement> ec = e.MakeCopy();
    EXPECT_EQ(ec->AsEllipse().MinorRadius, 1);
    EXPECT_EQ(ec->AsEllipse().MajorAxisAngle, 0.5);
    EXPECT_TRUE(ec->AsEllipse().Dir);
}

TEST(T2DElement, TypedAccessChecksTheKind)
{
    T2DLine l({0, 0}, {1, 0});
    EXPECT_TRUE(l.IsLine());
    EXPECT_FALSE(l.IsArc());
    EXPECT_EQ(&l.AsLine(), &l);
    EXPECT_EQ(TBareElement(etUnknown).ElType(), etUnknown);
    EXPECT_EQ(TBareElement(etUnknown).Color(), NoElementColor);
    try {
        l.AsArc();
        FAIL() << "no error";
    } catch (const E2DError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid element type"));
    }
    EXPECT_THROW(l.AsCircle(), E2DError);
    EXPECT_THROW(l.AsEllipse(), E2DError);
    EXPECT_THROW(T2DCircle().AsLine(), E2DError);
}

// ---------------------------------------------------------------------------
// Lengths, ray crossings

TEST(T2DElement, Lengths)
{
    EXPECT_DOUBLE_EQ(T2DLine({0, 0}, {3, 4}).ObjLength(), 5);
    EXPECT_NEAR(Arc({2, 0}, {-2, 0}, {0, 0}, true).ObjLength(), 2 * Pi, 1e-12);
    EXPECT_NEAR(T2DCircle({0, 0}, 2).ObjLength(), 4 * Pi, 1e-12);
    T2DEllipse e;
    e.MajorRadius = e.MinorRadius = 1;
    EXPECT_NEAR(e.ObjLength(), 2 * Pi, 1e-6);
    e.MajorRadius = 5;
    e.MinorRadius = 3;
    EXPECT_NEAR(e.ObjLength(), 25.527, 0.03);   // an estimate of the true 25.5270...
}

TEST(T2DElement, RayIntersect)
{
    TDoubleList t;
    // A crossing behind the ray's origin is reported too.
    EXPECT_TRUE(T2DLine({0, -1}, {0, 1}).RayIntersect({5, 0}, {1, 0}, t));
    ASSERT_EQ(t.Count(), 1);
    EXPECT_NEAR(t[0], -5, 1e-12);
    // Parallel (cross product of the unnormalised directions within 0.001).
    EXPECT_FALSE(T2DLine({0, 0}, {10, 0}).RayIntersect({0, 1}, {1, 0.00009}, t));
    // Past the segment's end.
    EXPECT_FALSE(T2DLine({0, -1}, {0, 1}).RayIntersect({0, 1.5}, {1, 0}, t));
    EXPECT_EQ(t.Count(), 1);

    t.Clear();
    EXPECT_TRUE(T2DCircle({0, 0}, 1).RayIntersect({-3, 0}, {2, 0}, t));
    ASSERT_EQ(t.Count(), 2);
    EXPECT_NEAR(t[0], 1, 1e-12);
    EXPECT_NEAR(t[1], 2, 1e-12);

    t.Clear();
    const T2DArc upper = Arc({1, 0}, {-1, 0}, {0, 0}, true);
    EXPECT_TRUE(upper.RayIntersect({0.5, -5}, {0, 1}, t));
    ASSERT_EQ(t.Count(), 1);
    EXPECT_NEAR(t[0], 5 + std::sqrt(0.75), 1e-12);
    EXPECT_FALSE(upper.RayIntersect({0, 3}, {1, 0}, t));

    T2DEllipse e;
    EXPECT_FALSE(e.RayIntersect({0, 0}, {1, 0}, t));
}

// ---------------------------------------------------------------------------
// Approximation

TEST(T2DElement, CircleApproximation)
{
    // R = 10 and a deviation of 0.34 give a step of just under 30 degrees:
    // 12 chords.
    for (bool dir : {true, false}) {
        T2DCircle c({1, 2}, 10);
        c.Dir = dir;
        TVectorList pts;
        pts.Add(9, 9, 9);
        c.Approximate(0.34, pts, 7);
        ASSERT_EQ(pts.Count(), 14);
        const double s = dir ? 1 : -1;
        for (int k = 0; k <= 12; ++k) {
            const TVector3d &p = pts[k + 1];
            EXPECT_NEAR(p.x, 1 + 10 * std::cos(Deg(30 * k)), 1e-9);
            EXPECT_NEAR(p.y, 2 + s * 10 * std::sin(Deg(30 * k)), 1e-9);
            EXPECT_EQ(p.z, 7);
        }
        EXPECT_EQ(pts[13].x, pts[1].x);
        EXPECT_EQ(pts[13].y, pts[1].y);
    }
    // Many chords: the count is capped at 200 (drawing goes up to 1000).
    TVectorList pts;
    T2DCircle({0, 0}, 1000).Approximate(0.001, pts, 0);
    EXPECT_EQ(pts.Count(), 201);
}

TEST(T2DElement, ArcAndLineApproximation)
{
    TVectorList pts;
    T2DLine({1, 2}, {3, 4}).Approximate(0.1, pts, 5);
    ASSERT_EQ(pts.Count(), 2);
    EXPECT_EQ(pts[1].y, 4);
    EXPECT_EQ(pts[1].z, 5);

    for (bool ccw : {true, false}) {
        pts.Clear();
        const T2DArc a = Arc({1, 0}, {0, 1}, {0, 0}, ccw);
        a.Approximate(1, pts, 0);   // a coarse tolerance: the minimum of 10 chords
        ASSERT_EQ(pts.Count(), 11);
        EXPECT_NEAR(pts[0].x, 1, 1e-12);
        EXPECT_NEAR(pts[10].y, 1, 1e-12);
        const double sweep = ccw ? Pi / 2 : -3 * Pi / 2;
        EXPECT_NEAR(pts[1].x, std::cos(sweep / 10), 1e-12);
        EXPECT_NEAR(pts[1].y, std::sin(sweep / 10), 1e-12);
    }

    // An ellipse approximates like a circle would: closed, n + 1 points.
    T2DEllipse e;
    e.Center = {1, 1};
    e.MajorRadius = 3;
    e.MinorRadius = 1;
    e.MajorAxisAngle = Pi / 4;
    e.Dir = true;
    pts.Clear();
    e.Approximate(0.01, pts, 0);
    ASSERT_GT(pts.Count(), 11);
    EXPECT_EQ(pts[0].x, pts[pts.Count() - 1].x);
    const T2DMatrix to = e.TransformToCircle();
    for (const TVector3d &p : pts)
        EXPECT_NEAR(Length2D(Transform2DPoint({p.x, p.y}, to)), 1, 1e-9);
    // Counter-clockwise: the second point lies left of the major axis.
    const T2DPoint q = Transform2DPoint({pts[1].x, pts[1].y}, e.TransformToAxisAligned());
    EXPECT_GT(q.y, 0);
}

// ---------------------------------------------------------------------------
// Drawing

TEST(T2DElement, DrawIssuesImmediateModeCalls)
{
    TRecorder rec;
    TGLDrawScope scope(&rec);

    T2DLine({1, 2}, {3, 4}).Draw(0.1);
    rec.ExpectOnePrimitive(bmLines, 2);
    ExpectPoint(rec.Vertices()[0], {1, 2});
    ExpectPoint(rec.Vertices()[1], {3, 4});

    rec.Calls.clear();
    const T2DArc a = Arc({1, 0}, {0, 1}, {0, 0}, false);
    a.Draw(1);
    rec.ExpectOnePrimitive(bmLineStrip, 11);
    ExpectPoint(rec.Vertices()[5], a.ArcCenter());
    ExpectPoint(rec.Vertices()[10], {0, 1});

    // A circle is drawn counter-clockwise from angle 0 even with Dir False,
    // with up to 1000 chords.
    rec.Calls.clear();
    T2DCircle c({0, 0}, 10);
    c.Draw(0.34);
    rec.ExpectOnePrimitive(bmLineStrip, 13);
    ExpectPoint(rec.Vertices()[1], PolarPoint2D({0, 0}, 10, Deg(30)));
    rec.Calls.clear();
    T2DCircle({0, 0}, 1000).Draw(0.001);
    rec.ExpectOnePrimitive(bmLineStrip, 1001);

    rec.Calls.clear();
    T2DEllipse e;
    e.Center = {1, 1};
    e.MajorRadius = 10;
    e.MinorRadius = 5;
    e.MajorAxisAngle = Pi / 2;
    e.Draw(0.34);
    rec.ExpectOnePrimitive(bmLineStrip, 13);
    ExpectPoint(rec.Vertices()[0], {1, 11});
    ExpectPoint(rec.Vertices()[3], {-4, 1});

    // Nothing for the base; nothing without a target.
    rec.Calls.clear();
    TBareElement(etUnknown).Draw(0.1);
    {
        TGLDrawScope none(nullptr);
        T2DLine({0, 0}, {1, 1}).Draw(0.1);
    }
    EXPECT_TRUE(rec.Calls.empty());
    EXPECT_EQ(CurrentGLDraw(), &rec);
}

TEST(T2DElement, DrawEndsTheStripWhenAVertexFails)
{
    TRecorder rec;
    TGLDrawScope scope(&rec);
    rec.ThrowAtVertex = 3;
    EXPECT_THROW(T2DCircle({0, 0}, 1).Draw(0.1), std::runtime_error);
    ASSERT_FALSE(rec.Calls.empty());
    EXPECT_EQ(rec.Calls.front().Kind, 'B');
    EXPECT_EQ(rec.Calls.back().Kind, 'E');
    EXPECT_EQ(rec.VertexCount(), 3);
}

// ---------------------------------------------------------------------------
// Intersections

TEST(T2DElement, IntersectPairs)
{
    T2DPoint p1, p2;
    const T2DLine horiz({-5, 0}, {5, 0});
    const T2DCircle circle({0, 0}, 2);
    const T2DArc upper = Arc({2, 0}, {-2, 0}, {0, 0}, true);

    // Line-line: one point or none; collinear overlaps report nothing.
    EXPECT_EQ(horiz.Intersect(T2DLine({1, -1}, {1, 1}), p1, p2), 1);
    ExpectPoint(p1, {1, 0});
    EXPECT_EQ(horiz.Intersect(T2DLine({-1, 0}, {8, 0}), p1, p2), 0);
    EXPECT_EQ(horiz.Intersect(T2DLine({1, 1}, {1, 2}), p1, p2), 0);

    // Line-circle in both orders.
    EXPECT_EQ(horiz.Intersect(circle, p1, p2), 2);
    ExpectPoint(p1, {-2, 0});
    ExpectPoint(p2, {2, 0});
    EXPECT_EQ(static_cast<const T2DElement &>(circle).Intersect(horiz, p1, p2), 2);
    EXPECT_EQ(T2DLine({0, 0}, {5, 0}).Intersect(circle, p1, p2), 1);
    ExpectPoint(p1, {2, 0});

    // Arc-line: only points on the arc; a vertical line through the upper half.
    const T2DLine vert({1, -5}, {1, 5});
    EXPECT_EQ(vert.Intersect(upper, p1, p2), 1);
    ExpectPoint(p1, {1, std::sqrt(3.0)});
    EXPECT_EQ(static_cast<const T2DElement &>(upper).Intersect(vert, p1, p2), 1);
    EXPECT_EQ(Arc({2, 0}, {-2, 0}, {0, 0}, false).Intersect(vert, p1, p2), 1);
    ExpectPoint(p1, {1, -std::sqrt(3.0)});

    // Arc-arc on one circle overlapping: -1; circle-circle the same.
    EXPECT_EQ(static_cast<const T2DElement &>(upper).Intersect(Arc({0, 2}, {0, -2}, {0, 0}, true), p1, p2), -1);
    EXPECT_EQ(static_cast<const T2DElement &>(circle).Intersect(T2DCircle({0, 0}, 2), p1, p2), -1);

    // Arc-arc: of the two circle crossings at (1, +-sqrt3) only the upper one
    // lies on both; with the lower arc only the second one counts and moves
    // to P1.
    const T2DArc right = Arc({4, -2}, {4, 2}, {2, 0}, false);   // left part of the circle around (2, 0)
    const T2DArc lower = Arc({2, 0}, {-2, 0}, {0, 0}, false);
    ASSERT_EQ(upper.Intersect(right, p1, p2), 1);
    EXPECT_GT(p1.y, 0);
    ASSERT_EQ(lower.Intersect(right, p1, p2), 1);
    EXPECT_LT(p1.y, 0);
    EXPECT_EQ(upper.Intersect(Arc({3, 0}, {2, 1}, {2, 0}, true), p1, p2), 0);
    EXPECT_EQ(static_cast<const T2DElement &>(circle).Intersect(right, p1, p2), 2);
    EXPECT_EQ(static_cast<const T2DElement &>(right).Intersect(circle, p1, p2), 2);
    EXPECT_EQ(circle.Intersect(Arc({2, 1}, {2, -1}, {2, 0}, true), p1, p2), 2);    // the half facing the circle
    EXPECT_EQ(circle.Intersect(Arc({2, 1}, {2, -1}, {2, 0}, false), p1, p2), 0);   // the half turned away

    EXPECT_TRUE(horiz.IsIntersected(circle));
    EXPECT_FALSE(T2DLine({5, 5}, {6, 6}).IsIntersected(circle));
}

TEST(T2DElement, IntersectWithEllipses)
{
    T2DEllipse e;
    e.Center = {1, 1};
    e.MajorRadius = 4;
    e.MinorRadius = 2;
    e.MajorAxisAngle = Pi / 2;   // the long axis vertical
    T2DPoint p1, p2;
    const T2DLine vert({1, -10}, {1, 10});
    ASSERT_EQ(vert.Intersect(e, p1, p2), 2);
    ExpectPoint(p1, {1, -3});
    ExpectPoint(p2, {1, 5});
    ASSERT_EQ(static_cast<const T2DElement &>(e).Intersect(T2DLine({-5, 1}, {1, 1}), p1, p2), 1);
    ExpectPoint(p1, {-1, 1});

    // The same ellipse turned a quarter: four crossings, two reported.
    T2DEllipse f;
    f.Assign(e);
    f.MajorAxisAngle = 0;
    T2DPoint q[4];
    ASSERT_EQ(e.Intersect(f, q[0], q[1], q[2], q[3]), 4);
    for (const T2DPoint &p : q) {
        EXPECT_NEAR(Length2D(Transform2DPoint(p, e.TransformToCircle())), 1, 1e-6);
        EXPECT_NEAR(Length2D(Transform2DPoint(p, f.TransformToCircle())), 1, 1e-6);
    }
    EXPECT_EQ(static_cast<const T2DElement &>(e).Intersect(f, p1, p2), 2);

    // Ellipses cross nothing but lines and ellipses.
    EXPECT_EQ(static_cast<const T2DElement &>(e).Intersect(T2DCircle({1, 1}, 3), p1, p2), 0);
    EXPECT_EQ(T2DCircle({1, 1}, 3).Intersect(static_cast<const T2DElement &>(e), p1, p2), 0);
    EXPECT_EQ(Arc({4, 1}, {-2, 1}, {1, 1}, true).Intersect(static_cast<const T2DElement &>(e), p1, p2), 0);
}

TEST(T2DElement, IntersectDispatchOfOtherKinds)
{
    T2DPoint p1, p2;
    const TBareElement list(etList), unknown(etUnknown), ellipseArc(etEllipseArc);
    const T2DLine line({0, 0}, {1, 1});
    const T2DCircle circle({0, 0}, 1);
    T2DEllipse e;
    e.MajorRadius = e.MinorRadius = 1;

    // A list is never looked into.
    EXPECT_EQ(line.Intersect(list, p1, p2), 0);
    EXPECT_EQ(circle.Intersect(static_cast<const T2DElement &>(list), p1, p2), 0);
    EXPECT_EQ(list.Intersect(line, p1, p2), 0);
    EXPECT_EQ(list.Intersect(unknown, p1, p2), 0);
    EXPECT_EQ(e.Intersect(static_cast<const T2DElement &>(list), p1, p2), 0);
    // Unsupported kinds raise, except where the table reports 0 first.
    EXPECT_THROW(line.Intersect(unknown, p1, p2), E2DError);
    EXPECT_THROW(circle.Intersect(static_cast<const T2DElement &>(ellipseArc), p1, p2), E2DError);
    EXPECT_THROW(Arc({1, 0}, {0, 1}, {0, 0}, true).Intersect(static_cast<const T2DElement &>(unknown), p1, p2),
                 E2DError);
    EXPECT_THROW(unknown.Intersect(line, p1, p2), E2DError);
    EXPECT_THROW(ellipseArc.Intersect(list, p1, p2), E2DError);
    EXPECT_EQ(e.Intersect(static_cast<const T2DElement &>(unknown), p1, p2), 0);
}

// ---------------------------------------------------------------------------
// Ellipse maps and the affine image of an ellipse

TEST(T2DEllipse, MapsAndTransform)
{
    T2DEllipse e;
    e.Center = {2, -1};
    e.MajorRadius = 5;
    e.MinorRadius = 2;
    e.MajorAxisAngle = Deg(30);
    ExpectPoint(Transform2DPoint(XAxis2D, e.TransformFromCircle()), PolarPoint2D({2, -1}, 5, Deg(30)));
    ExpectPoint(Transform2DPoint(YAxis2D, e.TransformFromCircle()), PolarPoint2D({2, -1}, 2, Deg(120)));
    ExpectPoint(Transform2DPoint({7, 3}, Multiply2DMatrix(e.TransformToCircle(), e.TransformFromCircle())), {7, 3});
    ExpectPoint(Transform2DPoint({7, 3}, Multiply2DMatrix(e.TransformToAxisAligned(), e.TransformFromAxisAligned())),
                {7, 3});

    e.Move({1, 1});
    ExpectPoint(e.Center, {3, 0});

    // Each map's image of the old ellipse's points lies on the new ellipse.
    const T2DMatrix maps[] = {
        Make2DRotation(Deg(50)),
        Make2DScale(3, 0.5),
        Make2DScale(-1, 1),
        T2DMatrix{1, 0.7, 4, 0, 1, -2},   // shear and translation
        Multiply2DMatrix(Make2DScale(2, 5), Make2DRotation(Deg(-70))),
    };
    for (const T2DMatrix &m : maps) {
        T2DEllipse t;
        t.Assign(e);
        t.Transform(m);
        EXPECT_GE(t.MajorRadius, t.MinorRadius);
        EXPECT_EQ(t.Dir, m.IsReflected());
        const T2DMatrix from = e.TransformFromCircle(), to = t.TransformToCircle();
        for (int k = 0; k < 12; ++k) {
            const T2DPoint p = Transform2DPoint(PolarVector2D(1, Deg(30 * k + 7)), from);
            EXPECT_NEAR(Length2D(Transform2DPoint(Transform2DPoint(p, m), to)), 1, 1e-9);
        }
        // The area scales by the determinant.
        EXPECT_NEAR(t.MajorRadius * t.MinorRadius, e.MajorRadius * e.MinorRadius * std::abs(Determinant2D(m)), 1e-9);
    }

    // A circle stays a circle and keeps its axis angle under a rotation.
    T2DEllipse c;
    c.MajorRadius = c.MinorRadius = 2;
    c.MajorAxisAngle = 0.25;
    c.Transform(Make2DRotation(1));
    EXPECT_NEAR(c.MajorRadius, 2, 1e-12);
    EXPECT_NEAR(c.MinorRadius, 2, 1e-12);
    EXPECT_EQ(c.MajorAxisAngle, 0.25);
}

// Element blocks are kept by the thread that frees them: elements made on
// workers and freed on another thread once the workers have ended, and
// blocks reused for elements of other sizes, must stay intact (the
// sanitizers see a use after free or a leak).
TEST(ElementBlocks, ReusedAcrossThreadsAndSizes)
{
    std::vector<std::unique_ptr<T2DElement>> made;
    std::vector<std::thread> workers;
    std::vector<std::vector<std::unique_ptr<T2DElement>>> perThread(3);
    for (size_t t = 0; t < perThread.size(); ++t)
        workers.emplace_back([&perThread, t] {
            for (int i = 0; i < 500; ++i) {
                perThread[t].push_back(std::make_unique<T2DLine>(T2DPoint{double(i), 0}, T2DPoint{double(i), 1}));
                perThread[t].push_back(std::make_unique<T2DCircle>(T2DPoint{double(t), double(i)}, 1.0 + i));
            }
            // Freed here, made again from this thread's blocks.
            for (int i = 0; i < 100; ++i)
                perThread[t][size_t(i)] = std::make_unique<T2DArc>(T2DPoint{1, 0}, T2DPoint{0, 1}, T2DPoint{0, 0}, true);
        });
    for (std::thread &w : workers)
        w.join();
    for (auto &list : perThread)
        for (auto &e : list)
            made.push_back(std::move(e));
    // Freed on this thread, then reused for lines.
    for (size_t i = 0; i < made.size(); i += 2)
        made[i].reset();
    for (size_t i = 0; i < made.size(); i += 2)
        made[i] = std::make_unique<T2DLine>(T2DPoint{double(i), 2}, T2DPoint{double(i), 3});
    for (size_t i = 0; i < made.size(); ++i) {
        ASSERT_TRUE(made[i]);
        if (i % 2 == 0) {
            ASSERT_TRUE(made[i]->IsLine());
            EXPECT_EQ(static_cast<const T2DLine &>(*made[i]).Pos1.x, double(i));
        }
    }
    // Made here, freed by a thread that ends right after.
    std::thread last([&made] { made.clear(); });
    last.join();
    EXPECT_TRUE(made.empty());
}

} // namespace
