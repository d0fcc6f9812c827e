// The small tools of the contour editor: the free inclined construction
// line, deleting construction lines, measuring a radius, fillets and the
// view's coordinate system. Results are checked by distances and angles
// worked out here.
#include "ContourToolFixture.h"

#include "editing/ContourSmallTools.h"
#include "editing/VirtualKeys.h"
#include "platform/NativeXml.h"

namespace {
// Radians per degree; dividing by it turns an angle into degrees, so pi/4 gives 45.
constexpr double Deg = M_PI / 180;

// Each test starts from a freshly built square with an arc; the fillet test with and without
// cutting replaces it by three plain lines of its own.
struct SmallTools : ContourToolFixture
{
    void SetUp() override
    {
        SquareWithArc();
        Start();
    }
    // Construction lines are held in a container apart from Cont(), so the tests count the two
    // separately.
    T2DElemList &Aux() const { return *Ed()->AuxContour(); }
    // Starts the construction line tool, presses its button for the inclined mode and returns the
    // child action that this brings up, since that is what takes the clicks. The result is null
    // when the tool does not start or the child is of another type, so callers must assert it
    // before use.
    TAuxInclinedLineSubAction *Inclined()
    {
        auto *t = Run<TAuxiliarySubAction>("AddAux");
        if (!t)
            return nullptr;
        Btn(t->ModeButton(samInclined))->Click();
        EXPECT_TRUE(t->ModeButton(samInclined)->Checked());
        return dynamic_cast<TAuxInclinedLineSubAction *>(t->ChildAction());
    }
    // The contour in object coordinates, as text of its elements, sorted.
    std::vector<std::string> Shapes() const
    {
        // Text makes two contours comparable whatever the order of their elements and the
        // direction of their lines. An arc is given by centre and radius only, so an arc and its
        // complement read the same, and elements other than lines and arcs are left out.
        std::vector<std::string> r;
        auto pt = [this](const T2DPoint &P) {
            // Adding 0.0 turns a negative zero into a plain one. The replacement handles tiny
            // negatives: -0.0001 prints as "-0.000" and would otherwise differ from the expected
            // "0.000".
            const T2DPoint o = ToObject(P);
            return QString::asprintf("%.3f,%.3f", o.x + 0.0, o.y + 0.0).replace(QStringLiteral("-0.000"),
                                                                             QStringLiteral("0.000"));
        };
        for (const T2DElement *e : Cont()) {
            if (e->IsLine()) {
                QString a = pt(e->AsLine().Pos1), b = pt(e->AsLine().Pos2);
                // The ends are ordered as text, so a line from (100, 0) to (0, 0) reads "L
                // 0.000,0.000 100.000,0.000", just like its reverse.
                if (b < a)
                    std::swap(a, b);
                r.push_back(("L " + a + " " + b).toStdString());
            } else if (e->IsArc())
                r.push_back(QString::asprintf("A c%s r%.3f", qPrintable(pt(e->AsArc().Center)), e->AsArc().ArcRadius())
                                .toStdString());
        }
        // This is text order, not numeric: arcs come before lines, and "10.000" before "100.000".
        // Expected lists must be written in the same order.
        std::sort(r.begin(), r.end());
        return r;
    }
};

// Measures to the endless line, since only a point and a direction are passed on and the segment's
// ends play no part.
double LineDist(const T2DLine &L, const T2DPoint &P)
{
    return DistanceToLine2D(P, L.Pos1, L.NormDir());
}
// The direction of a line in degrees, 0..180.
double Direction(const T2DLine &L)
{
    // A line has no sense of direction, so opposite angles must agree: 225 is folded to 45. fmod
    // keeps the sign, so -135 stays -135 and needs the 180 added to become 45 too.
    double a = std::fmod(L.LineAngle() / Deg, 180.0);
    return a < 0 ? a + 180 : a;
}
} // namespace

TEST_F(SmallTools, InclinedLineByPointingByTypingAndAlongX)
{
    TAuxInclinedLineSubAction *s = Inclined();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Hint(), QStringLiteral("Укажите точку, через которую должна пройти линия"));
    const T2DPoint p = At(20, 30);
    struct Case
    {
        T2DPoint To;       // contour offset from p of the pointed place
        const char *Typed;  // a typed angle instead of the second click
        double Angle;      // the line's direction, degrees
    } cases[] = {
        {{30, 30}, nullptr, 45},
        {{0, 0}, nullptr, 0},   // the cursor on the point: along +X
        {{5, 40}, "120", 120},
    };
    // Both counters are raised once a round inside the checks, so a round that adds no line, or
    // two, fails at once. The assert on the count also guards the index lines - 1 used after it.
    int steps = Steps(), lines = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Angle);
        ClickAt(p);
        ASSERT_NE(s->Line(), nullptr);
        EXPECT_EQ(s->Hint(), QStringLiteral("Укажите угол наклона линии"));
        if (c.Typed) {
            View.Tick += 1000;
            ASSERT_TRUE(Field(s->AngleField())->Type(QString::fromLatin1(c.Typed)));
        } else {
            // The field follows the cursor before the click: an offset of (30, 30) gives 45
            // degrees, while (0, 0) has no direction and must give 0.
            MoveTo(p + c.To);
            EXPECT_NEAR(s->AngleField()->Value(), c.Angle, 1e-6);
            ClickAt(p + c.To);
        }
        ASSERT_EQ(Aux().Count(), ++lines);
        EXPECT_EQ(Steps(), ++steps) << "one line, one step";
        const T2DLine &l = Aux().Objects(lines - 1)->AsLine();
        // Passing through p and having the right direction together fix the line, whichever two
        // points it stores.
        EXPECT_NEAR(LineDist(l, p), 0, 1e-9);
        EXPECT_NEAR(Direction(l), c.Angle, 1e-6);
        // The tool must be ready for another round: a line still held or an angle still fixed
        // would carry over into the next case.
        EXPECT_EQ(s->Line(), nullptr);
        EXPECT_FALSE(s->AngleField()->Fixed());
        EXPECT_EQ(s->Hint(), QStringLiteral("Укажите точку, через которую должна пройти линия"));
    }
    // A line under construction goes with the tool.
    ClickAt(p);
    // Only the first of the two clicks was made, so starting another tool must leave just the
    // finished lines.
    Ed()->AddLine();
    EXPECT_EQ(Aux().Count(), lines);
}

TEST_F(SmallTools, DeletingConstructionLinesLeavesTheHistory)
{
    // The defining points are only 1 apart, while the clicks below fall at x = 30 on this line and
    // y = 20 on the other. Picking therefore has to work along the endless line, not between the
    // points.
    auto *a = new TAuxLine(At(0, 50), At(1, 50));
    a->MakeAux();
    auto *b = new TAuxLine(At(50, 0), At(50, 1));
    b->MakeAux();
    Aux().Add(a);
    Aux().Add(b);
    // Read after the lines are put in, so that the final comparisons cover only what the tool
    // itself does.
    const int steps = Steps(), count = Cont().Count();
    auto *t = Run<TDeleteAuxiliarySubAction>("DeleteAuxiliary");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите вспомогательную для удаления"));
    // This place is 20 away from both lines.
    ClickFree(At(30, 70));   // near neither
    EXPECT_EQ(Aux().Count(), 2);
    // The line is selected before it is deleted, because the selection would otherwise go on
    // referring to an element that is gone.
    Ed()->SetElemSelected(a, true);
    ClickFree(At(30, 50));
    ASSERT_EQ(Aux().Count(), 1);
    EXPECT_EQ(Ed()->Selection().Count(), 0) << "a deleted line leaves the selection";
    EXPECT_EQ(Aux().Objects(0), b);
    EXPECT_EQ(Ed()->ChildAction(), t) << "the tool stays";
    ClickFree(At(50, 20));
    EXPECT_EQ(Aux().Count(), 0);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Cont().Count(), count);
}

TEST_F(SmallTools, MeasuringAnArcAndBindingItsCentre)
{
    auto *t = Run<TMeasure2DRadiusSubAction>("Measure2DRadius");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите дугу или окружность"));
    EXPECT_TRUE(Field(t->RadiusField())->FReadOnly);
    EXPECT_EQ(t->RadiusField()->Caption(), QStringLiteral("Радиус"));
    EXPECT_EQ(t->DiameterField()->Caption(), QStringLiteral("Диаметр"));
    // A line is not measured.
    MoveFree(At(50, 1));
    EXPECT_EQ(t->Element(), nullptr);
    // The arc has its centre at (50, 100) and radius 50, so its top is at (50, 150) and this point
    // is 1 inside it.
    MoveFree(At(50, 149));
    ASSERT_NE(t->Element(), nullptr);
    EXPECT_NEAR(t->RadiusField()->Value(), 50, 1e-9);
    EXPECT_NEAR(t->DiameterField()->Value(), 100, 1e-9);
    ExpectPoint(t->Center(), At(50, 100));
    // Moving onto a line keeps the arc measured; a click offers its centre.
    MoveFree(At(99, 50));
    EXPECT_NE(t->Element(), nullptr);
    ClickFree(At(99, 50));
    // Only the return value matters: the tolerance of 1e-9 already ties any point found to the
    // arc's centre.
    T2DPoint q;
    EXPECT_TRUE(Ed()->BindPoints2D().FindClosestPoint(At(50, 100), 1e-9, q));
    EXPECT_EQ(Ed()->ChildAction(), t);
}

TEST_F(SmallTools, FilletByTypedRadiusWithAndWithoutCutting)
{
    // A circle of radius 10 in the corner has its centre at (10, 10) and touches the sides at (10,
    // 0) and (0, 10). With cutting, both sides now start there; without it they still reach (0,
    // 0). The third line is the same in both results.
    struct Case
    {
        bool Cut;
        std::vector<std::string> Result;
    } cases[] = {
        {true,
         {"A c10.000,10.000 r10.000", "L 0.000,10.000 0.000,100.000", "L 10.000,0.000 100.000,0.000",
          "L 100.000,0.000 100.000,100.000"}},
        {false,
         {"A c10.000,10.000 r10.000", "L 0.000,0.000 0.000,100.000", "L 0.000,0.000 100.000,0.000",
          "L 100.000,0.000 100.000,100.000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Cut);
        // The contour is rebuilt for each case because the fillet of the previous one has changed
        // it.
        Build([](T2DElemList &L) {
            L.AddLine(0, 0, 100, 0);
            L.AddLine(100, 0, 100, 100);
            L.AddLine(0, 100, 0, 0);
        });
        auto *t = Run<TRoundingSubAction>("AddRounding");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите первый элемент для построения сопряжения"));
        // The state is set outright, since a click would flip whatever the button shows, and that
        // is remembered from one run to the next.
        Btn(t->CutEndsButton())->FChecked = c.Cut;
        ClickFree(At(50, 1));
        ClickFree(At(50, 1));   // the same element again is no second pick
        EXPECT_EQ(t->Elem2(), nullptr);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите второй элемент для построения сопряжения"));
        ClickFree(At(1, 50));
        ASSERT_NE(t->Elem2(), nullptr);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите точку или введите радиус сопряжения"));
        View.Tick += 1000;
        ASSERT_TRUE(Field(t->RadiusField())->Type(QStringLiteral("10")));
        ASSERT_TRUE(t->Choosing());
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите необходимый вариант сопряжения"));
        // Four circles of radius 10 touch both lines, two arcs round each.
        EXPECT_EQ(t->Candidates().Count(), 8);
        // Read once the candidates are on offer, so the single step counted covers the arc
        // together with any cutting of the lines.
        const int steps = Steps();
        // The point of the circle nearest the corner, about (2.93, 2.93). It lies on the short arc
        // between the two points of contact; the complement runs round the far side.
        const T2DPoint inner = At(10 - 10 / std::sqrt(2.0), 10 - 10 / std::sqrt(2.0));
        MoveTo(inner);
        ASSERT_NE(t->Conjugation(), nullptr);
        ClickAt(inner);
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_EQ(Shapes(), c.Result);
        EXPECT_EQ(t->Elem1(), nullptr);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите первый элемент для построения сопряжения"));
    }
}

TEST_F(SmallTools, FilletFailuresAndEscape)
{
    auto *t = Run<TRoundingSubAction>("AddRounding");
    ASSERT_NE(t, nullptr);
    const int steps = Steps();
    // The two sides of the square are 100 apart: no fillet of radius 10.
    ClickFree(At(1, 50));
    ClickFree(At(99, 50));
    ASSERT_NE(t->Elem2(), nullptr);
    View.Tick += 1000;
    Field(t->RadiusField())->Type(QStringLiteral("10"));
    EXPECT_EQ(t->Elem1(), nullptr);
    EXPECT_EQ(t->Elem2(), nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите первый элемент для построения сопряжения"));
    // A radius out of range is ignored.
    ClickFree(At(1, 50));
    ClickFree(At(50, 1));
    // Unlike a radius that fits nowhere, these values keep both picks, so all three are typed in
    // turn without picking again.
    for (const char *r : {"0", "-5", "1e12"}) {
        Field(t->RadiusField())->Type(QString::fromLatin1(r));
        EXPECT_FALSE(t->Choosing()) << r;
        EXPECT_NE(t->Elem2(), nullptr) << r;
    }
    // Esc forgets the picks and keeps the tool.
    Drive.Key(VK_ESCAPE);
    EXPECT_EQ(t->Elem1(), nullptr);
    EXPECT_EQ(Ed()->ChildAction(), t);
    // Covers everything so far: the failed fillet, the ignored radii and Esc.
    EXPECT_EQ(Steps(), steps);
    // A construction line is not offered.
    auto *a = new TAuxLine(At(0, 50), At(1, 50));
    a->MakeAux();
    Ed()->AuxContour()->Add(a);
    // The click lies exactly on the construction line, so it is not distance that keeps it from
    // being picked.
    ClickFree(At(50, 50));
    EXPECT_EQ(t->Elem1(), nullptr);
}

TEST_F(SmallTools, FilletDataIsRemembered)
{
    auto *t = Run<TRoundingSubAction>("AddRounding");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->DynamicButton()->Checked());
    EXPECT_TRUE(t->CutEndsButton()->Checked());
    EXPECT_NEAR(t->RadiusField()->Value(), 50, 0);
    EXPECT_TRUE(t->RadiusField()->Fixed());
    Btn(t->DynamicButton())->Click();
    t->RadiusField()->SetValue(7.5);
    // Starting another tool ends this one, and the stored values are looked at only after that.
    Ed()->AddLine();
    const TXmlNode n = Storage.NodeByName(QStringLiteral("TRoundingSubAction"), false);
    // Each fallback differs from the expected value, so a missing entry fails the check instead of
    // passing by chance.
    EXPECT_EQ(n.ReadFloat("Radius", -1), 7.5);
    EXPECT_FALSE(n.ReadBool("Dynamic", true));
    EXPECT_TRUE(n.ReadBool("CutEnds", false));

    t = Run<TRoundingSubAction>("AddRounding");
    EXPECT_FALSE(t->DynamicButton()->Checked());
    EXPECT_TRUE(t->CutEndsButton()->Checked());
    EXPECT_EQ(t->RadiusField()->Value(), 7.5);
    // The second round flips both buttons, so each flag is seen restored both on and off.
    Btn(t->CutEndsButton())->Click();
    Btn(t->DynamicButton())->Click();
    // Zero has to come back as a stored value and not be taken for a missing one, which would
    // bring back 50.
    t->RadiusField()->SetValue(0);
    Ed()->AddLine();
    t = Run<TRoundingSubAction>("AddRounding");
    EXPECT_TRUE(t->DynamicButton()->Checked());
    EXPECT_FALSE(t->CutEndsButton()->Checked());
    EXPECT_EQ(t->RadiusField()->Value(), 0);
}

TEST_F(SmallTools, CoordinateSystemAtAPointKeepsTheCursor)
{
    auto *t = Run<TSetupLCSAction2D>("SetupLCS");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите положение системы координат"));
    const T2DPoint p = At(100, 0);
    MoveTo(p);
    // Both positions are read before the click, because the click moves the coordinate system they
    // are compared against.
    const TVector3d before = Ed()->Pos3();
    const TVector3d world = Ed()->ContourToGlobal(p);
    ClickPixel(Pixel(p));
    EXPECT_EQ(Ed()->ChildAction(), nullptr) << "one click finishes";
    const TMatrix4 &m = View.Designer.CoordinateSystem();
    // Sending the zero vector through the matrix gives the new system's origin in global
    // coordinates, which must be the clicked point.
    const TVector3d origin = VectorTransform(ZeroVector, m);
    EXPECT_NEAR(origin.x, world.x, 1e-6);
    EXPECT_NEAR(origin.y, world.y, 1e-6);
    EXPECT_NEAR(origin.z, world.z, 1e-6);
    const TVector3d after = Ed()->Pos3();
    EXPECT_NEAR(after.x, before.x, 1e-6);
    EXPECT_NEAR(after.y, before.y, 1e-6);
    EXPECT_NEAR(after.z, before.z, 1e-6);
}
