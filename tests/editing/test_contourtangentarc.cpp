// Arcs tangent to an element through a point, checked by their tangency:
// the centre's distance to the element equals the radius, and the arc
// passes through the point.
#include "ContourToolFixture.h"

#include "editing/ContourTangentArcTool.h"
#include "editing/VirtualKeys.h"
#include "platform/NativeXml.h"

namespace {
struct TangentArc : ContourToolFixture
{
    TRoundingPointVorSubAction *Start100()
    {
        Build([](T2DElemList &l) { l.AddLine(0, 0, 100, 0); });
        return Run<TRoundingPointVorSubAction>("AddRoundingPoint");
    }
    std::vector<T2DPoint> Centres(const T2DElemList &L) const
    {
        std::vector<T2DPoint> r;
        for (const T2DElement *e : L)
            r.push_back(ToObject(e->IsArc() ? e->AsArc().Center : e->AsCircle().Center));
        return r;
    }
};
} // namespace

TEST_F(TangentArc, ByRadiusFromALine)
{
    struct Case
    {
        const char *Radius;
        double Used;
        std::vector<T2DPoint> Centres;   // each twice: an arc and its complement
    } cases[] = {
        {"50", 50, {{10, 50}, {10, 50}, {90, 50}, {90, 50}}},
        {"5", 10, {{50, 10}, {50, 10}}},   // raised to half the distance to the line
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Radius);
        auto *t = Start100();
        Field(t->RadiusField())->Type(QString::fromLatin1(c.Radius));
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите элемент"));
        ClickFree(At(50, 0));
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите точку, из которой провести сопряженную дугу"));
        ClickAt(At(50, 20));
        EXPECT_EQ(t->Hint(), QStringLiteral("Выберите необходимые дуги"));
        EXPECT_NEAR(t->RadiusField()->Value(), c.Used, 1e-9);
        const std::vector<T2DPoint> got = Centres(t->Candidates());
        ASSERT_EQ(got.size(), c.Centres.size());
        for (size_t i = 0; i < got.size(); ++i)
            ExpectPoint(got[i], c.Centres[i], 1e-9);
        for (const T2DElement *e : t->Candidates()) {
            const T2DArc &a = e->AsArc();
            EXPECT_NEAR(a.ArcRadius(), c.Used, 1e-9);
            EXPECT_NEAR(std::abs(ToObject(a.Center).y), c.Used, 1e-9) << "tangent to the line";
            EXPECT_NEAR(Distance2D(ToObject(a.Pos1), {50, 20}), 0, 1e-9);
        }
        // Each picked candidate is one step; the last one ends the round.
        const int steps = Steps(), n = t->Candidates().Count();
        for (int i = 0; i < n; ++i) {
            const T2DElement *next = t->Candidates().Objects(0);
            const T2DArc &a = next->AsArc();
            const T2DPoint mid = a.ArcCenter();
            MoveFree(At(0, -80));
            ClickFree(mid);
        }
        EXPECT_EQ(Steps(), steps + n);
        EXPECT_EQ(Cont().Count(), 1 + n);
        EXPECT_EQ(t->Element(), nullptr);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите элемент"));
    }
}

TEST_F(TangentArc, ByThePointOfTangency)
{
    double r = 0;
    T2DElemList l;
    // A circle of radius 50 about the origin, touched at (50, 0), through (70, 20).
    TRoundingPointVorSubAction::BuildRoundings(T2DCircle(T2DPoint{0, 0}, 50), false, r, {50, 0}, {70, 20}, l);
    ASSERT_EQ(l.Count(), 2);
    for (const T2DElement *e : l) {
        ExpectPoint(e->AsArc().Center, T2DPoint{70, 0}, 1e-9);
        EXPECT_NEAR(e->AsArc().ArcRadius(), 20, 1e-9);
    }
    EXPECT_NE(l.Objects(0)->AsArc().ArcDir, l.Objects(1)->AsArc().ArcDir);
    // A point on the tangent at the point of tangency, or the point itself,
    // or a point on the line: no arc.
    const T2DLine line(T2DPoint{0, 0}, T2DPoint{100, 0});
    struct Case
    {
        const T2DElement &Elem;
        T2DPoint E, S;
    } none[] = {{line, {50, 0}, {80, 0}}, {line, {50, 0}, {50, 0}}, {T2DCircle(T2DPoint{0, 0}, 50), {50, 0}, {50, 30}}};
    for (const Case &c : none) {
        T2DElemList out;
        TRoundingPointVorSubAction::BuildRoundings(c.Elem, false, r, c.E, c.S, out);
        EXPECT_EQ(out.Count(), 0) << c.S.x << "," << c.S.y;
    }
}

TEST_F(TangentArc, ByRadiusFromACircle)
{
    // Point (80, 0) outside a circle of radius 50 about the origin, radius
    // 20: the arcs touch from outside, centres on the circle of radius 70.
    double r = 20;
    T2DElemList l;
    TRoundingPointVorSubAction::BuildRoundings(T2DCircle(T2DPoint{0, 0}, 50), true, r, {0, 0}, {80, 0}, l);
    ASSERT_EQ(l.Count(), 4);
    for (const T2DElement *e : l) {
        const T2DArc &a = e->AsArc();
        EXPECT_NEAR(Distance2D(a.Center, {0, 0}), 70, 1e-9);
        EXPECT_NEAR(a.ArcRadius(), 20, 1e-9);
        ExpectPoint(a.Pos2, T2DPoint{80, 0}, 1e-9);
        EXPECT_NEAR(Distance2D(a.Pos1, {0, 0}), 50, 1e-9);
    }
}

TEST_F(TangentArc, ModeAndRadiusAreRemembered)
{
    auto *t = Start100();
    Field(t->RadiusField())->Type(QStringLiteral("30"));
    Drive.Key(VK_ESCAPE);
    TXmlNode n = Storage.NodeByName(QStringLiteral("TRoundingPointVorSubAction"), false);
    ASSERT_TRUE(n);
    EXPECT_DOUBLE_EQ(n.ReadFloat("Radius", 0), 30);
    EXPECT_TRUE(n.ReadBool("Mode", false));
    t = Run<TRoundingPointVorSubAction>("AddRoundingPoint");
    Btn(t->ModeButton(1))->Click();
    EXPECT_FALSE(t->RadiusField()->Visible());
    ClickFree(At(50, 0));
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите точку на элементе"));
    Drive.Key(VK_ESCAPE);
    t = Run<TRoundingPointVorSubAction>("AddRoundingPoint");
    EXPECT_FALSE(t->RadiusMode());
    EXPECT_TRUE(t->ModeButton(1)->Checked());
    EXPECT_DOUBLE_EQ(t->Radius(), 30);
}
