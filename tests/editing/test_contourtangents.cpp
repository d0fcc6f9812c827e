// Tangents to one circle from a point or in a direction, and the common
// tangents of two circles; every line is checked by its distances to the
// centres worked out here.
#include "ContourToolFixture.h"

#include "editing/ContourTangentTools.h"
#include "editing/VirtualKeys.h"
#include "platform/NativeXml.h"

namespace {
struct Tangents : ContourToolFixture
{
    // A circle of radius 10 about the object origin.
    void SetUp() override
    {
        Build([](T2DElemList &L) { L.AddCircle(0, 0, 10); });
    }
    // The tests that build their own contour also put a circle of radius 10 at the object origin,
    // so this centre serves them too.
    T2DPoint C() const { return At(0, 0); }
    // A line touches a circle when its carrier is one radius away from the centre, so this one
    // distance checks tangency wherever the segment ends.
    double DistToCarrier(const T2DLine &L, const T2DPoint &P) const
    {
        return DistanceToLine2D(P, L.Pos1, L.NormDir());
    }
};
} // namespace

TEST_F(Tangents, FromAPointOutsideOnAndInsideTheCircle)
{
    auto *t = Run<TAddTangent1CircleSubAction>("AddTangent1Circle");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите окружность или дугу"));
    const int steps = Steps();
    // The distance from the centre decides the count: 30 is more than the radius of 10 and gives
    // two tangents, 10 equals it and gives one, and (2, 2) is only about 2.83 away and gives none.
    struct Case
    {
        T2DPoint From;   // contour offset from the centre
        int Count;
    } cases[] = {
        {{30, 0}, 2},
        {{0, 10}, 1},   // on the circle: one tangent of length R
        {{2, 2}, 0},    // inside: nothing, the next click lets the circle go
    };
    int added = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Count);
        // Every round picks the circle again, because the previous one ended by letting it go.
        ClickFree(At(-10, 0));
        ASSERT_NE(t->Element(), nullptr);
        EXPECT_EQ(t->Hint(), QStringLiteral("Введите точку, из которой провести касательные"));
        const T2DPoint p = C() + c.From;
        ClickAt(p);
        // The tool waits for a choice even when the point is inside and there is nothing to choose
        // from.
        EXPECT_TRUE(t->Waiting());
        EXPECT_EQ(t->Hint(), QStringLiteral("Выберите необходимые касательные"));
        // The midpoints are gathered first, so that all tangents are checked before a pick changes
        // what the tool holds.
        std::vector<T2DPoint> mids;
        for (int i = 0; i < 2; ++i)
            if (const T2DLine *l = t->Tangent(i)) {
                // Together the two distances show that Pos1 is the point of contact: the carrier
                // comes no nearer than 10, and Pos1 is exactly 10 away.
                EXPECT_NEAR(DistToCarrier(*l, C()), 10, 1e-9);
                EXPECT_NEAR(Distance2D(l->Pos1, C()), 10, 1e-9);
                // From a point on the circle, contact and starting point coincide, so the segment
                // cannot simply join them and gets the length of the radius instead.
                if (c.Count == 1)
                    EXPECT_NEAR(l->ObjLength(), 10, 1e-9);
                else
                    ExpectPoint(l->Pos2, p);
                mids.push_back(Middle2D(l->Pos1, l->Pos2));
            }
        ASSERT_EQ(int(mids.size()), c.Count);
        for (const T2DPoint &m : mids)
            ClickAt(m);
        // With no tangent to pick, nothing else would end the round.
        if (c.Count == 0)
            ClickFree(C() + T2DPoint{3, 3});
        added += c.Count;
        EXPECT_EQ(Cont().Count(), 1 + added);
        EXPECT_EQ(Steps(), steps + added) << "one step per tangent";
        EXPECT_EQ(t->Element(), nullptr) << "the circle is let go";
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите окружность или дугу"));
    }
}

TEST_F(Tangents, ConstructionLinesAtATypedAngleAndTheRememberedMode)
{
    auto *t = Run<TAddTangent1CircleSubAction>("AddTangent1Circle");
    ASSERT_NE(t, nullptr);
    Btn(t->AngleButton())->Click();
    EXPECT_TRUE(t->AngleMode());
    EXPECT_FALSE(t->AngleField()->Visible());
    ClickFree(At(-10, 0));
    EXPECT_TRUE(t->AngleField()->Visible());
    const int steps = Steps();
    MoveTo(C() + T2DPoint{4, 4});   // inside: no lines to measure from
    View.Tick += 1000;
    // The typed angle alone places both lines, with no click to choose between them.
    ASSERT_TRUE(Field(t->AngleField())->Type(QStringLiteral("0")));
    // The lines go to the construction contour and Cont() keeps its single circle, yet each of
    // them is a step in the history.
    const T2DElemList &aux = *Ed()->AuxContour();
    ASSERT_EQ(aux.Count(), 2);
    EXPECT_EQ(Steps(), steps + 2) << "one step per line";
    for (int i = 0; i < 2; ++i) {
        const T2DLine &l = aux.Objects(i)->AsLine();
        EXPECT_NEAR(l.Pos1.y, l.Pos2.y, 1e-9) << "horizontal";
        // The absolute value allows the two lines in either order; the inequality after the loop
        // makes sure they are not both on the same side.
        EXPECT_NEAR(std::abs(l.Pos1.y - C().y), 10, 1e-9);
    }
    EXPECT_NE(aux.Objects(0)->AsLine().Pos1.y, aux.Objects(1)->AsLine().Pos1.y);
    EXPECT_EQ(t->Element(), nullptr);
    EXPECT_EQ(Cont().Count(), 1);
    Ed()->AddLine();
    EXPECT_TRUE(Storage.NodeByName(QStringLiteral("TAddTangent1CircleSubAction"), false).ReadBool("TangentAngle"));
    t = Run<TAddTangent1CircleSubAction>("AddTangent1Circle");
    EXPECT_TRUE(t->AngleMode());
    EXPECT_TRUE(t->AngleButton()->Checked());
    EXPECT_FALSE(t->PointButton()->Checked());
}

TEST_F(Tangents, CommonTangentsOfTwoCircles)
{
    // The count follows from the distance between centres against the radii. At 40, more than 10 +
    // 5, there are two outer and two inner tangents. At 12, or at exactly 15, only the outer two
    // are expected. At 2 or 5, no more than the difference of the radii, there are none.
    struct Case
    {
        const char *Name;
        double X2, R2;    // the second circle, on the x axis
        bool Arc;         // the second as a half arc above the axis
        int Count;
    } cases[] = {
        {"apart", 40, 5, true, 4},
        {"equal apart", 40, 10, false, 4},
        {"crossing", 12, 5, false, 2},
        {"touching outside", 15, 5, false, 2},
        {"inside", 2, 3, false, 0},
        {"touching inside", 5, 5, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Build([&c](T2DElemList &L) {
            L.AddCircle(0, 0, 10);
            // The half arc lies above the axis, but by symmetry two of the four tangents touch
            // below it. The expected count of 4 therefore means that tangents are built to the
            // arc's full circle.
            if (c.Arc)
                L.AddArc(T2DPoint{c.X2 + c.R2, 0}, T2DPoint{c.X2 - c.R2, 0}, T2DPoint{c.X2, 0}, true);
            else
                L.AddCircle(c.X2, 0, c.R2);
        });
        auto *t = Run<TAddTangentTwoCircleSubAction>("AddTangentTwoCircle");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите первую окружность или дугу для построения касательных"));
        ClickFree(At(-10, 0));
        ASSERT_NE(t->Elem1(), nullptr);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите вторую дугу для построения касательных"));
        // The topmost point of the second circle is also on the half arc, so one click serves both
        // kinds.
        ClickFree(At(c.X2, c.R2));
        ASSERT_NE(t->Elem2(), nullptr);
        EXPECT_EQ(t->TangentCount(), c.Count);
        const T2DPoint c2 = At(c.X2, 0);
        std::vector<T2DPoint> mids;
        // There are four places for tangents, and those not used return null.
        for (int i = 0; i < 4; ++i)
            if (const T2DLine *l = t->Tangent(i)) {
                EXPECT_NEAR(DistToCarrier(*l, C()), 10, 1e-6);
                EXPECT_NEAR(DistToCarrier(*l, c2), c.R2, 1e-6);
                // Only the case of equal radii gets here. The two distances are compared with each
                // other, more tightly than with the radii above.
                if (c.R2 == 10 && i < 2) {   // equal circles: parallel to the centres' line
                    EXPECT_NEAR(DistToCarrier(*l, C()), DistToCarrier(*l, c2), 1e-9);
                }
                mids.push_back(Middle2D(l->Pos1, l->Pos2));
            }
        const int steps = Steps();
        // Nothing can be picked, so a click away from both circles has to end the round.
        if (c.Count == 0) {
            ClickFree(At(0, 30));
            EXPECT_EQ(t->Elem1(), nullptr) << "nothing built: both let go";
            continue;
        }
        // The inner tangents of the equal circles cross halfway between the centres, at (20, 0).
        // Clicks there can fall on both, so a tangent already taken must not be taken again.
        for (const T2DPoint &m : mids)
            ClickAt(m);
        EXPECT_EQ(Steps(), steps + c.Count);
        EXPECT_EQ(Cont().Count(), 2 + c.Count);
        EXPECT_EQ(t->Elem1(), nullptr);
    }
}

TEST_F(Tangents, EscapeLetsTheCirclesGo)
{
    Build([](T2DElemList &L) {
        L.AddCircle(0, 0, 10);
        L.AddCircle(40, 0, 5);
    });
    auto *t = Run<TAddTangentTwoCircleSubAction>("AddTangentTwoCircle");
    ASSERT_NE(t, nullptr);
    ClickFree(At(-10, 0));
    ClickFree(At(-10, 0));   // the first circle again is no second one
    EXPECT_EQ(t->Elem2(), nullptr);
    ClickFree(At(45, 0));
    EXPECT_EQ(t->TangentCount(), 4);
    // Esc works in two stages: with circles picked it only lets them go, and with nothing picked
    // it closes the tool.
    Drive.Key(VK_ESCAPE);
    EXPECT_EQ(t->Elem1(), nullptr);
    EXPECT_EQ(t->TangentCount(), 0);
    EXPECT_EQ(Ed()->ChildAction(), t);
    Drive.Key(VK_ESCAPE);
    EXPECT_EQ(Ed()->ChildAction(), nullptr);
}
