// Moving, rotating and mirroring the editor's selection: the results checked
// against points transformed here, one history step per apply, and the
// selection given back when the tool ends.
#include "ContourEditorHarness.h"

#include "editing/ContourTransformTools.h"
#include "editing/VirtualKeys.h"

namespace {
constexpr double Deg = M_PI / 180;

// Fixture for the three selection tools. Every test starts with a contour of four elements, of
// which 0 and 1 are selected, and a history count of 1, so a count of 2 means one apply.
struct TransformTools : ContourEditorFixture
{
    void SetUp() override
    {
        SquareWithArc();
        Start();
        // The bottom and the right side are selected.
        Ed()->SetElemSelected(Cont().Objects(0), true);
        Ed()->SetElemSelected(Cont().Objects(1), true);
        // The endpoints are copied by value before a tool runs. In-place edits change the elements
        // themselves, so the live lines could not serve as the reference.
        for (int i = 0; i < 2; ++i) {
            Orig[i][0] = Cont().Objects(i)->AsLine().Pos1;
            Orig[i][1] = Cont().Objects(i)->AsLine().Pos2;
        }
    }
    T2DPoint At(double X, double Y) const { return ToContour(T2DPoint{X, Y}); }
    int Steps() const { return Cont().HistoryCount(); }
    template <class T>
    T *Run(const char *Command)
    {
        // A command that starts a tool of another type, or none, gives null here, so a test can
        // assert on the result.
        return dynamic_cast<T *>(Ed()->RunCommand(QString::fromLatin1(Command)));
    }
    // Element I is the source line J moved by F.
    template <class F>
    void ExpectLine(int I, int J, F Map)
    {
        SCOPED_TRACE(I);
        const T2DLine &l = Cont().Objects(I)->AsLine();
        ExpectPoint(l.Pos1, Map(Orig[J][0]), 1e-9);
        ExpectPoint(l.Pos2, Map(Orig[J][1]), 1e-9);
    }
    // Escape must end the tool before the selection is read, because the tool holds the elements
    // while it runs. The count of 2 also shows that copies made on the way are not selected.
    void ExpectSourcesSelectedAfterTheTool()
    {
        Drive.Key(VK_ESCAPE);
        ASSERT_EQ(Ed()->ChildAction(), nullptr);
        EXPECT_TRUE(Ed()->GetElemSelected(Cont().Objects(0)));
        EXPECT_TRUE(Ed()->GetElemSelected(Cont().Objects(1)));
        EXPECT_EQ(Ed()->Selection().Count(), 2);
    }
    T2DPoint Orig[2][2];
};
} // namespace

TEST_F(TransformTools, MoveInPlaceAndAsCopies)
{
    auto *t = Run<TMoveSubAction>("MoveSelection");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Ed()->Selection().Count(), 0) << "taken over by the tool";
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите исходную точку"));
    const T2DPoint base = At(0, 0), d{10, 20};
    ClickAt(base);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите конечную точку"));
    ClickAt(base + d);
    const auto moved = [&](const T2DPoint &p) { return p + d; };
    ExpectLine(0, 0, moved);
    ExpectLine(1, 1, moved);
    EXPECT_EQ(Cont().Count(), 4);
    EXPECT_EQ(Steps(), 2);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите исходную точку"));
    ExpectSourcesSelectedAfterTheTool();
    Ed()->UndoLast();
    // Undo is checked against the stored endpoints: one call takes back the move of both lines.
    ExpectLine(0, 0, [](const T2DPoint &p) { return p; });

    // Copies: every click after the base point adds another pair.
    Ed()->SetElemSelected(Cont().Objects(0), true);
    Ed()->SetElemSelected(Cont().Objects(1), true);
    t = Run<TMoveSubAction>("MoveSelection");
    Btn(t->CopyButton())->Click();
    ClickAt(base);
    ClickAt(base + d);
    ClickAt(base + d * 2);
    ASSERT_EQ(Cont().Count(), 8);
    ExpectLine(0, 0, [](const T2DPoint &p) { return p; });
    // Copies are appended pair by pair in source order: the first click gives 4 and 5, the second
    // 6 and 7. The second pair lies at d * 2 from the sources, since the offset is measured from
    // the base point and not from the previous click.
    ExpectLine(4, 0, moved);
    ExpectLine(7, 1, [&](const T2DPoint &p) { return p + d * 2; });
    ExpectSourcesSelectedAfterTheTool();
}

TEST_F(TransformTools, TypedOffsetsMoveAtOnce)
{
    auto *t = Run<TMoveSubAction>("MoveSelection");
    ClickAt(At(50, 50));
    View.Tick += 1000;   // the typed values click: not a double click
    ASSERT_TRUE(Field(t->DxField())->Type(QStringLiteral("5")));
    // One typed offset is not enough to apply: the history still holds its starting entry until
    // the other axis is typed too.
    EXPECT_EQ(Steps(), 1);
    ASSERT_TRUE(Field(t->DyField())->Type(QStringLiteral("-7")));
    ExpectLine(0, 0, [](const T2DPoint &p) { return p + T2DPoint{5, -7}; });
    EXPECT_EQ(Steps(), 2);
    // The apply releases the typed value, so it does not pin the next move.
    EXPECT_FALSE(t->DxField()->Fixed());
}

TEST_F(TransformTools, RotateByATypedAngleAboutAPickedCentre)
{
    auto *t = Run<TRotateSubAction>("RotateSelection");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите центр поворота"));
    const T2DPoint c = At(100, 0);
    ClickAt(c);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите исходную точку или введите угол поворота"));
    ASSERT_TRUE(Field(t->AngleField())->Type(QStringLiteral("90")));
    // Keeps the distance to the centre and adds 90 degrees to the direction.
    const auto turned = [&](const T2DPoint &p) { return c + PolarVector2D(Distance2D(p, c), Angle2D(c, p) + 90 * Deg); };
    // The centre is itself an endpoint of both lines, and a point has no direction to itself, so
    // it is passed through unchanged.
    ExpectLine(0, 0, [&](const T2DPoint &p) { return p == c ? c : turned(p); });
    ExpectLine(1, 1, [&](const T2DPoint &p) { return p == c ? c : turned(p); });
    EXPECT_EQ(Steps(), 2);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите центр поворота"));
    // By the mouse: centre, the zero direction, then the turned direction.
    ClickAt(c);
    ClickAt(c + T2DPoint{10, 0});
    EXPECT_EQ(t->Hint(), QStringLiteral("Задайте угол поворота"));
    MoveTo(c + T2DPoint{0, -10});
    // A quarter turn clockwise reads as 270, not -90.
    EXPECT_NEAR(t->AngleField()->Value(), 270, 1e-9);
    ClickAt(c + T2DPoint{0, -10});
    // The typed 90 and the 270 by mouse add up to a full turn.
    ExpectLine(0, 0, [](const T2DPoint &p) { return p; });   // 360 degrees in all
    EXPECT_EQ(Steps(), 3);
}

TEST_F(TransformTools, MirrorMakesCopiesByDefault)
{
    auto *t = Run<TSymmetrySubAction>("SymmetrySelection");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->CopyButton()->Checked());
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите первую точку или выберите ось симметрии"));
    // Two coincident points: a vertical axis through them.
    const T2DPoint p = At(30, 30);
    ClickAt(p);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите вторую точку оси симметрии"));
    ClickAt(p);
    ASSERT_EQ(Cont().Count(), 6);
    ExpectLine(0, 0, [](const T2DPoint &q) { return q; });
    // Reflection about a vertical axis changes x only: with the axis at x = 30, x = 100 goes to
    // -40.
    const auto mirrored = [&](const T2DPoint &q) { return T2DPoint{2 * p.x - q.x, q.y}; };
    ExpectLine(4, 0, mirrored);
    ExpectLine(5, 1, mirrored);
    EXPECT_EQ(Steps(), 2);
    // In place, about a construction line picked under the cursor (y = x).
    Btn(t->CopyButton())->Click();
    auto *axis = new TAuxLine(At(0, 0), At(1, 1));
    axis->MakeAux();
    Ed()->AuxContour()->Add(axis);
    // The click is slightly off the line, about 0.35 units, so the axis is found by nearness. This
    // single click both picks it and applies the mirror.
    ClickFree(At(70, 70.5));
    ASSERT_EQ(Cont().Count(), 6);
    const T2DPoint a = At(0, 0), u = (At(1, 1) - a) / Distance2D(At(1, 1), a);
    // Twice the projection on the axis minus the offset itself. For a 45 degree axis the offset
    // (100, 0) projects to (50, 50), and (100, 100) - (100, 0) gives (0, 100).
    const auto reflected = [&](const T2DPoint &q) { return a + u * (2 * ((q - a) * u)) - (q - a); };
    ExpectLine(0, 0, reflected);
    ExpectLine(1, 1, reflected);
    EXPECT_EQ(Steps(), 3);
    ExpectSourcesSelectedAfterTheTool();
}

TEST_F(TransformTools, MirrorByTwoClicksWithoutAMoveBetweenThem)
{
    // The user clicks twice at one place; the mouse never moves in between.
    auto *t = Run<TSymmetrySubAction>("SymmetrySelection");
    ASSERT_NE(t, nullptr);
    const T2DPoint p = At(30, 30);
    MoveTo(p);
    // Both clicks go to the same pixel, so the second axis point has to come without a mouse move.
    // The points coincide, which again means a vertical axis.
    ClickPixel(Pixel(p));
    ClickPixel(Pixel(p));
    ASSERT_EQ(Cont().Count(), 6);
    ExpectLine(0, 0, [](const T2DPoint &q) { return q; });
    const auto mirrored = [&](const T2DPoint &q) { return T2DPoint{2 * p.x - q.x, q.y}; };
    ExpectLine(4, 0, mirrored);
    ExpectLine(5, 1, mirrored);
    EXPECT_EQ(Steps(), 2);
    // The tool waits for the next axis.
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите первую точку или выберите ось симметрии"));
}
