// Elastic move and elastic threads: scripted runs on small contours, and
// seeded random closed contours stretched by random windows, which must stay
// closed and change only what the window holds.
#include "ContourToolFixture.h"

#include "editing/ContourElasticTools.h"
#include "geometry/GeomAlgorithm2d.h"

#include <random>

namespace {
using Elastic = ContourToolFixture;

std::vector<T2DPoint> Ends(const T2DElemList &L)
{
    std::vector<T2DPoint> r;
    for (const T2DElement *e : L) {
        if (e->IsCircle())
            continue;
        T2DPoint p;
        GetElemEndPoint(*e, true, p);
        r.push_back(p);
        GetElemEndPoint(*e, false, p);
        r.push_back(p);
    }
    return r;
}

bool HasPoint(const std::vector<T2DPoint> &Pts, const T2DPoint &P, double Tol)
{
    for (const T2DPoint &q : Pts)
        if (Distance2D(q, P) < Tol)
            return true;
    return false;
}

// The index of an end that no other end meets, -1 when every end is met.
int LooseEnd(const std::vector<T2DPoint> &Pts, double Tol)
{
    for (size_t i = 0; i < Pts.size(); ++i) {
        bool met = false;
        for (size_t j = 0; j < Pts.size() && !met; ++j)
            met = j / 2 != i / 2 && Distance2D(Pts[i], Pts[j]) < Tol;
        if (!met)
            return int(i);
    }
    return -1;
}

TObject BandData;
} // namespace

TEST_F(Elastic, MoveStretchesARectangleByTypedOffsetsInOneStep)
{
    Build([](T2DElemList &l) { l.AddRectangle(0, 0, 100, 100); });
    auto *t = Run<TElasticMoveSubAction>("ElasticMove");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите начало диагонали окна"));
    EXPECT_FALSE(Field(t->DxField())->Visible());
    ClickFree(At(85, -15));
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите конец диагонали окна"));
    ClickFree(At(115, 115));
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите базовую точку"));
    EXPECT_TRUE(Field(t->DxField())->Visible());
    EXPECT_EQ(t->SourceElems().Count(), 3) << "two stretched sides and the right side";
    const int steps = Steps();
    // Both fields typed: the move is applied without a base point.
    ASSERT_TRUE(Field(t->DxField())->Type(QStringLiteral("20")));
    EXPECT_EQ(Steps(), steps);
    ASSERT_TRUE(Field(t->DyField())->Type(QStringLiteral("0")));
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(t->State(), easRectStart);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите начало диагонали окна"));
    ASSERT_EQ(Cont().Count(), 4);
    for (auto [a, b] : {std::pair<T2DPoint, T2DPoint>{{0, 0}, {120, 0}}, {{120, 0}, {120, 100}},
                        {{120, 100}, {0, 100}}, {{0, 100}, {0, 0}}})
        EXPECT_TRUE(FindLine(a, b)) << a.x << "," << a.y << " " << b.x << "," << b.y;
    Cont().Undo();
    EXPECT_TRUE(FindLine({0, 0}, {100, 0}));
    EXPECT_TRUE(FindLine({100, 0}, {100, 100}));
}

TEST_F(Elastic, MoveTakesEndsStrictlyInsideTheWindow)
{
    // The window's left side passes through the top line's right end: that
    // end stays; the lower line's end inside moves; an arc with only its
    // first point inside is rebuilt through the moved middle.
    Build([](T2DElemList &l) {
        l.AddLine(0, 0, 60, 0);
        l.AddLine(0, 50, 50, 50);
        l.AddArc(T2DPoint{60, -20}, T2DPoint{0, -20}, T2DPoint{30, -20}, false);
    });
    auto *t = Run<TElasticMoveSubAction>("ElasticMove");
    const auto srcCopy = Cont().Objects(2)->MakeCopy();
    const T2DArc &src = srcCopy->AsArc();
    t->SelectByWindow(At(50, -30), At(80, 60));
    ASSERT_EQ(t->GetEditCount(), 2);
    EXPECT_EQ(t->GetEditedObject(0)->PointType, epLine2);
    const T2DPoint d = At(10, 5) - At(0, 0);
    t->MoveElems(d);
    const T2DArc &a = t->GetEditedObject(1)->NewObj->AsArc();
    EXPECT_EQ(t->GetEditedObject(1)->PointType, epArc1);
    // The rebuilt arc runs through the moved end, the middle moved by half
    // the offset, and the fixed end.
    ExpectPoint(a.Pos1, src.Pos1 + d);
    ExpectPoint(a.Pos2, src.Pos2);
    EXPECT_NEAR(a.DistanceToPoint(src.ArcCenter() + d * 0.5), 0, 1e-9);
    t->ApplyMove();
    EXPECT_TRUE(FindLine({0, 0}, {70, 5}));
    EXPECT_TRUE(FindLine({0, 50}, {50, 50}));
}

TEST_F(Elastic, ThreadCutsOrStretchesALine)
{
    struct Case
    {
        const char *Name;
        T2DPoint Min, Max, Delta;
        std::vector<std::pair<T2DPoint, T2DPoint>> Expect;
        int Threads;   // connecting lines that carry the line's colour and data
    } cases[] = {
        {"across: cut at both sides, two threads", {40, -10}, {60, 10}, {0, 30},
         {{{0, 0}, {40, 0}}, {{40, 30}, {60, 30}}, {{60, 0}, {100, 0}}, {{40, 0}, {40, 30}}, {{60, 0}, {60, 30}}},
         2},
        {"along: stretched whole", {90, -10}, {110, 10}, {30, 0}, {{{0, 0}, {130, 0}}}, 0},
        {"along, window in the middle: unchanged", {40, -10}, {60, 10}, {30, 0}, {{{0, 0}, {100, 0}}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Build([](T2DElemList &l) {
            T2DLine *e = l.AddLine(0, 0, 100, 0);
            e->SetColor(0x123456);
            e->Data = &BandData;
        });
        auto *t = Run<TElasticThreadSubAction>("ElasticThread");
        ClickAt(At(c.Min.x, c.Min.y));
        ClickAt(At(c.Max.x, c.Max.y));
        EXPECT_EQ(t->WindowElems().Count(), 1);
        const int steps = Steps();
        ASSERT_TRUE(Field(t->DxField())->Type(QString::number(c.Delta.x)));
        ASSERT_TRUE(Field(t->DyField())->Type(QString::number(c.Delta.y)));
        EXPECT_EQ(Steps(), steps + 1);
        ASSERT_EQ(Cont().Count(), int(c.Expect.size()));
        int threads = 0;
        for (const auto &[a, b] : c.Expect) {
            const T2DElement *e = FindLine(a, b);
            ASSERT_TRUE(e) << a.x << "," << a.y << " " << b.x << "," << b.y;
            EXPECT_EQ(e->Color(), 0x123456u);
            EXPECT_EQ(e->Data, &BandData);
            threads += std::abs(a.x - b.x) < 1e-9;
        }
        EXPECT_EQ(threads, c.Threads);
        Cont().Undo();
        ASSERT_EQ(Cont().Count(), 1);
        EXPECT_TRUE(FindLine({0, 0}, {100, 0}));
    }
}

TEST_F(Elastic, ThreadWindowThinnerThanTheToleranceCatchesNothing)
{
    Build([](T2DElemList &l) { l.AddLine(0, 0, 100, 0); });
    auto *t = Run<TElasticThreadSubAction>("ElasticThread");
    t->SelectByWindow(At(50, -10), At(50.0005, 10));
    EXPECT_EQ(t->WindowElems().Count(), 0);
    t->MoveElems(T2DPoint{0, 30});
    EXPECT_EQ(t->NewContour().Count(), 0);
}

TEST_F(Elastic, AngularThreadJoinsByArcsAndKeepsItsSense)
{
    // A line crossing the window's left side, a circle about the base point
    // inside it, an arc about the base point crossing the top side.
    Build([](T2DElemList &l) {
        l.AddLine(-50, 0, 50, 0);
        l.AddCircle(20, 0, 5);
        l.AddArc(T2DPoint{20 + 30 * std::cos(0.3), 30 * std::sin(0.3)},
                 T2DPoint{20 + 30 * std::cos(2.5), 30 * std::sin(2.5)}, T2DPoint{20, 0}, true);
    });
    auto *t = Run<TAngleElasticThreadSubAction>("AngleElasticThread");
    ClickFree(At(0, -20));
    ClickFree(At(60, 20));
    ASSERT_EQ(t->WindowElems().Count(), 3);
    ClickAt(At(20, 0));
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите исходное направление"));
    ClickAt(At(40, 0));
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите новое положение точки"));
    const double a0 = Angle2D(Zero2DPoint, t->PointFromDir());
    // A quarter turn: the circle turns as a piece (stays), the arc about the
    // base point is stretched, the line's inside turns and one arc joins it.
    auto turn = [&](double A) {
        t->MoveElems(PolarPoint2D(Zero2DPoint, 10, a0 + A));
        EXPECT_NE(t->OldArc(), nullptr);
        return t->OldArc() && t->OldArc()->ArcDir;
    };
    turn(M_PI / 2);
    const T2DElemList &n = t->NewContour();
    int joins = 0, circles = 0;
    for (const T2DElement *e : n) {
        circles += e->IsCircle();
        if (e->IsArc() && std::abs(e->AsArc().ArcRadius() - 20) < 1e-6) {
            ++joins;
            EXPECT_NEAR(e->AsArc().ArcAngle(), M_PI / 2, 1e-9) << "the short way";
        }
    }
    EXPECT_EQ(joins, 1);
    EXPECT_EQ(circles, 1);
    // Turning slowly back past the start direction flips the sense once;
    // going on the other way keeps it.
    const bool ccw = turn(0.1);
    EXPECT_EQ(turn(-0.1), !ccw);
    EXPECT_EQ(turn(-0.5), !ccw);
    EXPECT_EQ(turn(-3.5), !ccw) << "past a half turn the sense stays";
}

// Random closed contours of lines and arcs, random windows and offsets: every
// tool keeps the contour closed; ends outside the window stay, ends strictly
// inside move (translated, or turned about the base point).
TEST_F(Elastic, RandomContoursStayClosed)
{
    std::mt19937 rng(47160);
    std::uniform_real_distribution<double> u(0, 1);
    const char *cmds[] = {"ElasticMove", "ElasticThread", "AngleElasticThread"};
    for (int round = 0; round < 240; ++round) {
        SCOPED_TRACE(round);
        const int n = 5 + int(u(rng) * 12);
        std::vector<T2DPoint> v;
        for (int i = 0; i < n; ++i) {
            const double a = (i + 0.1 + 0.8 * u(rng)) * 2 * M_PI / n, r = 50 + 50 * u(rng);
            v.push_back(PolarPoint2D(T2DPoint{0, 0}, r, a));
        }
        Build([&](T2DElemList &l) {
            for (int i = 0; i < n; ++i) {
                const T2DPoint a = v[size_t(i)], b = v[size_t((i + 1) % n)];
                if (u(rng) < 0.4) {
                    const T2DPoint m = Middle2D(a, b), d = b - a;
                    const double k = (u(rng) - 0.5) * 1.2;
                    l.AddArc3(a, m + T2DPoint{-d.y * k, d.x * k}, b);
                } else
                    l.AddLine(a, b);
            }
        });
        const int kind = round % 3;
        // Every fourth window has its left side through a vertex.
        T2DPoint mn{-120 + 150 * u(rng), -120 + 150 * u(rng)};
        const T2DPoint size{30 + 120 * u(rng), 30 + 120 * u(rng)};
        if (round % 4 == 0)
            mn.x = v[size_t(round) % v.size()].x;
        T2DPoint mx = mn + size;
        mn = ToContour(mn);
        mx = ToContour(mx);
        const T2DPoint lo = Min2D(mn, mx), hi = Max2D(mn, mx);
        const std::vector<T2DPoint> before = Ends(Cont());

        auto *t = Run<TElasticMoveSubAction>(cmds[kind]);
        ASSERT_NE(t, nullptr);
        T2DMatrix m = Identity2DMatrix;
        T2DPoint delta{-40 + 80 * u(rng), -40 + 80 * u(rng)};
        if (kind == 2) {
            ClickFree(mn);
            ClickFree(mx);
            ClickFree(At(-150 + 300 * u(rng), -150 + 300 * u(rng)));
            ClickFree(At(-150 + 300 * u(rng), -150 + 300 * u(rng)));
            ASSERT_EQ(t->State(), easPointTo);
            t->SelectByWindow(lo, hi);
            T2DTransform r;
            r.Rotate(t->PointFrom(), Angle2D(Zero2DPoint, delta) - Angle2D(Zero2DPoint, t->PointFromDir()));
            m = r.Matrix();
        } else {
            t->SelectByWindow(lo, hi);
            m = Make2DTranslation(delta.x, delta.y);
        }
        const int steps = Steps();
        t->MoveElems(delta);
        t->ApplyMove();
        EXPECT_EQ(Steps(), steps + 1);
        const std::vector<T2DPoint> after = Ends(Cont());
        const int loose = LooseEnd(after, 1e-3);
        EXPECT_EQ(loose, -1) << cmds[kind] << ": a loose end at " << (loose >= 0 ? after[size_t(loose)].x : 0)
                             << "," << (loose >= 0 ? after[size_t(loose)].y : 0);
        for (const T2DPoint &p : before) {
            const bool inside = p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y;
            const bool onBorder = !inside && p.x >= lo.x - 1e-9 && p.x <= hi.x + 1e-9 && p.y >= lo.y - 1e-9 &&
                                  p.y <= hi.y + 1e-9;
            // A thread takes a vertex on the border along when both its
            // elements lie inside.
            if (kind == 0 || !onBorder || inside) {
                EXPECT_TRUE(HasPoint(after, inside ? p * m : p, 1e-6))
                    << cmds[kind] << (inside ? " moved " : " kept ") << p.x << "," << p.y;
            }
        }
        TBaseAction::CancelAndNil(Host.Action);
    }
}
