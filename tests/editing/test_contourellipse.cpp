// The ellipse tool: the 32-arc approximation measured against the true
// ellipse on seeded random axes, and scripted runs of the four modes.
#include "ContourToolFixture.h"

#include "editing/ContourEllipseTool.h"
#include "editing/VirtualKeys.h"
#include "geometry/GeomAlgorithm2d.h"
#include "platform/NativeXml.h"

#include <random>

namespace {
struct Ellipse : ContourToolFixture
{
    // The contour's box in object coordinates is Min-Max.
    void ExpectBox(const T2DPoint &Min, const T2DPoint &Max) const
    {
        T2DPoint mn, mx;
        Cont().Gabarits(mn, mx);
        mn = ToObject(mn);
        mx = ToObject(mx);
        ExpectPoint(Min2D(mn, mx), Min);
        ExpectPoint(Max2D(mn, mx), Max);
    }
};

// The distance of P from the ellipse x²/A² + y²/B² = 1 along its ray from
// the centre.
double RadialDeviation(const T2DPoint &P, double A, double B)
{
    const double t = std::atan2(P.y, P.x);
    const double r = A * B / std::hypot(B * std::cos(t), A * std::sin(t));
    return std::abs(P.Length() - r);
}

// Whether every end of L is met by an end of another element.
bool Closed(const T2DElemList &L, double Tol)
{
    std::vector<T2DPoint> ends;
    for (const T2DElement *e : L)
        for (bool first : {true, false}) {
            T2DPoint p;
            GetElemEndPoint(*e, first, p);
            ends.push_back(p);
        }
    for (size_t i = 0; i < ends.size(); ++i) {
        bool met = false;
        for (size_t j = 0; j < ends.size() && !met; ++j)
            met = j / 2 != i / 2 && Distance2D(ends[i], ends[j]) < Tol;
        if (!met)
            return false;
    }
    return true;
}

// The contour's elements that are arcs, and the box of them all.
int Arcs(const T2DElemList &L, T2DPoint &Min, T2DPoint &Max)
{
    int n = 0;
    for (const T2DElement *e : L)
        n += e->IsArc();
    L.Gabarits(Min, Max);
    return n;
}
} // namespace

TEST(EllipseArcs, ThirtyTwoArcsCloseAndFollowTheEllipse)
{
    std::mt19937 rng(47175);
    std::uniform_real_distribution<double> u(0, 1);
    double byRatio[3] = {0, 0, 0};
    for (int round = 0; round < 200; ++round) {
        const double a = 1 + 1000 * u(rng), b = a * (0.1 + 9.9 * u(rng));
        if (std::abs(a - b) < 1e-3)
            continue;
        SCOPED_TRACE(testing::Message() << "A " << a << ", B " << b);
        T2DElemList l;
        TAddEllipseArcsSubAction::MakeEllipseArcs(a, b, l);
        ASSERT_EQ(l.Count(), 32);
        int onVertex = 0, lines = 0;
        for (const T2DElement *e : l) {
            for (int k = 0; k <= 16; ++k) {
                T2DPoint p;
                ASSERT_TRUE(e->PointOn(k / 16.0, p));
                const double ratio = std::max(a, b) / std::min(a, b);
                double &w = byRatio[ratio < 2 ? 0 : ratio < 5 ? 1 : 2];
                w = std::max(w, RadialDeviation(p, a, b) / std::max(a, b));
            }
            if (!e->IsArc()) {
                ++lines;
                continue;
            }
            const T2DArc &arc = e->AsArc();
            // Four arcs sit symmetrically on the vertices.
            for (const T2DPoint v : {T2DPoint{a, 0}, T2DPoint{0, b}, T2DPoint{-a, 0}, T2DPoint{0, -b}})
                onVertex += Distance2D(arc.ArcCenter(), v) < 1e-9 * std::max(a, b);
        }
        EXPECT_EQ(lines, 0);
        EXPECT_EQ(onVertex, 4);
        EXPECT_TRUE(Closed(l, 1e-9 * std::max(a, b)));
    }
    // Measured (of the major semi-axis): 0.13 % for axis ratios below 2,
    // 2.6 % below 5, 5.9 % up to 10; the points follow the curvature, so
    // the flat sides of a long ellipse get few of them.
    EXPECT_LT(byRatio[0], 0.002);
    EXPECT_LT(byRatio[1], 0.03);
    EXPECT_LT(byRatio[2], 0.065);
    std::printf("ellipse arcs, largest radial deviation of the major semi-axis for axis ratios below 2, 5, 10: "
                "%.3g, %.3g, %.3g\n", byRatio[0], byRatio[1], byRatio[2]);
}

TEST_F(Ellipse, AxesTypedAfterTheFirstClickCommitInOneStep)
{
    struct Case
    {
        const char *Name;
        const char *W, *Angle, *H;
        int Arcs, Circles;
        T2DPoint Min, Max;   // the box in object coordinates
    } cases[] = {
        {"ellipse", "100", "0", "40", 32, 0, {0, -20}, {100, 20}},
        {"turned a quarter", "100", "90", "40", 32, 0, {-20, 0}, {20, 100}},
        {"equal axes: a circle", "100", "30", "100", 0, 1, {0, 0}, {0, 0}},
        {"axes differing by less than the tolerance", "100", "0", "100.0015", 0, 1, {0, 0}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Build([](T2DElemList &) {});
        auto *t = Run<TAddEllipseArcsSubAction>("AddEllipse");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите начальную точку первой оси"));
        ClickAt(At(0, 0));
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите конечную точку первой оси"));
        EXPECT_EQ(Field(t->AField())->FCaption, QStringLiteral("W"));
        EXPECT_FALSE(Field(t->CField())->Visible());
        ASSERT_TRUE(Field(t->AField())->Type(QString::fromLatin1(c.W)));
        ASSERT_TRUE(Field(t->BField())->Type(QString::fromLatin1(c.Angle)));
        // A flat preview of the first axis, and the height field.
        ASSERT_NE(t->Ellipse(), nullptr);
        EXPECT_TRUE(Field(t->CField())->Visible());
        const int steps = Steps();
        ASSERT_TRUE(Field(t->CField())->Type(QString::fromLatin1(c.H)));
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_EQ(t->Ellipse(), nullptr);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите начальную точку первой оси")) << "starts over";
        T2DPoint mn, mx;
        EXPECT_EQ(Arcs(Cont(), mn, mx), c.Arcs);
        ASSERT_EQ(Cont().Count(), c.Arcs + c.Circles);
        if (c.Circles) {
            const T2DCircle &ci = Cont().Objects(0)->AsCircle();
            EXPECT_NEAR(ci.CirRadius, 50, 1e-9);
            ExpectPoint(ToObject(ci.Center), PolarPoint2D(T2DPoint{0, 0}, 50, std::atof(c.Angle) * M_PI / 180));
        } else {
            mn = ToObject(mn);
            mx = ToObject(mx);
            ExpectPoint(Min2D(mn, mx), c.Min, 1e-6);
            ExpectPoint(Max2D(mn, mx), c.Max, 1e-6);
        }
    }
}

TEST_F(Ellipse, ByTheDiagonalAndTheCentreOfTheRectangle)
{
    // Mode 1: corners (10, 10) and (110, 50); mode 2: centre (60, 30) and a
    // vertex (110, 50). Both give the ellipse of the same rectangle.
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        Build([](T2DElemList &) {});
        auto *t = Run<TAddEllipseArcsSubAction>("AddEllipse");
        Btn(t->ModeButton(mode))->Click();
        ASSERT_EQ(t->Mode(), mode);
        EXPECT_EQ(Field(t->CField())->FCaption, QStringLiteral("Угол"));
        ClickAt(At(mode == 1 ? 10 : 60, mode == 1 ? 10 : 30));
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите конечную точку диагонали описанного прямоугольника"));
        ClickAt(At(110, 50));
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите угол между стороной прямоугольника и осью 0X"));
        ASSERT_TRUE(Field(t->CField())->Type(QStringLiteral("0")));
        ASSERT_EQ(Cont().Count(), 32);
        ExpectBox(T2DPoint{10, 10}, T2DPoint{110, 50});
    }
}

TEST_F(Ellipse, TypedSidesAreLaidOffTowardsTheCursor)
{
    // Mode 1 from (0, 0) with the cursor left of and below the corner: W and
    // H typed, then the angle, commit the rectangle's ellipse at once.
    Build([](T2DElemList &) {});
    auto *t = Run<TAddEllipseArcsSubAction>("AddEllipse");
    Btn(t->ModeButton(1))->Click();
    ClickAt(At(0, 0));
    MoveTo(At(-30, -20));
    ASSERT_TRUE(Field(t->AField())->Type(QStringLiteral("100")));
    EXPECT_TRUE(t->BField()->AutoFocus()) << "H takes the focus next";
    ASSERT_TRUE(Field(t->BField())->Type(QStringLiteral("40")));
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите угол между стороной прямоугольника и осью 0X"));
    EXPECT_EQ(Cont().Count(), 0);
    ASSERT_TRUE(Field(t->CField())->Type(QStringLiteral("0")));
    ASSERT_EQ(Cont().Count(), 32);
    ExpectBox(T2DPoint{-100, -40}, T2DPoint{0, 0});
}

TEST_F(Ellipse, ImpossibleConstructionsAreRefused)
{
    const QString error = QStringLiteral("Требуемое построение выполнить невозможно");
    // Mode 1: the second corner on the first one's horizontal.
    Build([](T2DElemList &) {});
    auto *t = Run<TAddEllipseArcsSubAction>("AddEllipse");
    Btn(t->ModeButton(1))->Click();
    ClickAt(At(0, 0));
    ClickAt(At(100, 0));
    EXPECT_TRUE(t->IsError());
    EXPECT_EQ(t->Hint(), error);
    EXPECT_EQ(t->Ellipse(), nullptr);
    ClickAt(At(100, 0));
    EXPECT_EQ(Cont().Count(), 0);
    ClickAt(At(100, 40));
    EXPECT_FALSE(t->IsError());
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите угол между стороной прямоугольника и осью 0X"));

    // Mode 3: tilted by 90° (the tilt point at the centre's height).
    Btn(t->ModeButton(3))->Click();
    EXPECT_EQ(Field(t->AField())->FCaption, QStringLiteral("Диаметр"));
    ClickAt(At(0, 0));
    View.Tick += 1000;   // typed later than a double click
    ASSERT_TRUE(Field(t->AField())->Type(QStringLiteral("80")));
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите угол между окружностью и плоскостью экрана"));
    MoveTo(At(30, 0));
    EXPECT_EQ(t->Hint(), error);
    EXPECT_EQ(t->Ellipse(), nullptr);
    // Typed lengths that are no numbers of a size (a zero diameter) too.
    Btn(t->ModeButton(3))->Click();
    ClickAt(At(0, 0));
    View.Tick += 1000;
    ASSERT_TRUE(Field(t->AField())->Type(QStringLiteral("0")));
    EXPECT_EQ(t->Hint(), error);
    EXPECT_EQ(Cont().Count(), 0);
}

TEST_F(Ellipse, TiltedCircleTakesTheTiltFromTheLastSecondPoint)
{
    struct Case
    {
        const char *Name;
        bool SecondPoint;   // a second point clicked before the direction is typed
        double Minor;       // the semi-axis across, for a circle of radius 40
    } cases[] = {
        {"no second point: no tilt, a circle", false, 40},
        {"tilt point 20 above the centre: 45°", true, 40 * std::cos(M_PI / 4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Build([](T2DElemList &) {});
        auto *t = Run<TAddEllipseArcsSubAction>("AddEllipse");
        Btn(t->ModeButton(3))->Click();
        ClickAt(At(0, 0));
        ClickAt(At(0, 40));
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите угол между окружностью и плоскостью экрана"));
        if (c.SecondPoint)
            ClickAt(At(25, 20));
        MoveTo(At(-60, 90));
        const int steps = Steps();
        ASSERT_TRUE(Field(t->CField())->Type(QStringLiteral("30")));
        EXPECT_EQ(Steps(), steps + 1);
        T2DPoint mn, mx;
        const int arcs = Arcs(Cont(), mn, mx);
        if (c.Minor == 40) {
            ASSERT_EQ(Cont().Count(), 1);
            EXPECT_NEAR(Cont().Objects(0)->AsCircle().CirRadius, 40, 1e-9);
            continue;
        }
        ASSERT_EQ(arcs, 32);
        // The major axis at 30°: the vertices at 40 along it, the minor
        // semi-axis across it.
        double far = 0, nearAcross = 1e9;
        for (const T2DElement *e : Cont()) {
            const T2DPoint m = ToObject(e->AsArc().ArcCenter());
            far = std::max(far, m.Length());
            nearAcross = std::min(nearAcross, m.Length());
        }
        EXPECT_NEAR(far, 40, 1e-6);
        EXPECT_NEAR(nearAcross, c.Minor, 1e-6);
    }
}

TEST_F(Ellipse, EscapeRestartsTheModeAndTheModeIsRemembered)
{
    Build([](T2DElemList &) {});
    auto *t = Run<TAddEllipseArcsSubAction>("AddEllipse");
    Btn(t->ModeButton(2))->Click();
    ClickAt(At(0, 0));
    MoveTo(At(50, 30));
    ASSERT_NE(t->Ellipse(), nullptr);
    Drive.Key(VK_ESCAPE);
    EXPECT_EQ(Tool<TAddEllipseArcsSubAction>(), t) << "the tool keeps running";
    EXPECT_EQ(t->Ellipse(), nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите центр описанного прямоугольника"));
    EXPECT_EQ(t->Mode(), 2);
    // Without a preview Esc cancels the tool.
    Drive.Key(VK_ESCAPE);
    EXPECT_EQ(Tool<TAddEllipseArcsSubAction>(), nullptr);
    t = Run<TAddEllipseArcsSubAction>("AddEllipse");
    // The mode is stored on ending and chosen on reopening.
    Ed()->RunCommand(QStringLiteral("AddLine"));
    EXPECT_EQ(Storage.NodeByName(QStringLiteral("TAddEllipseArcsSubAction"), true).ReadInteger("BtnEllipse2D", 0), 2);
    t = Run<TAddEllipseArcsSubAction>("AddEllipse");
    EXPECT_EQ(t->Mode(), 2);
    EXPECT_TRUE(Btn(t->ModeButton(2))->Checked());
    EXPECT_FALSE(Btn(t->ModeButton(0))->Checked());
}
