// The construction-line tools of the contour editor, driven by clicks and
// typed values; the lines are checked by distances and angles worked out here.
#include "ContourEditorHarness.h"
#include "NullDialogs.h"

#include "editing/ContourAuxTools.h"
#include "editing/VirtualKeys.h"
#include "platform/NativeXml.h"

namespace {
constexpr double Deg = M_PI / 180;

struct AuxTools : ContourEditorFixture
{
    void SetUp() override
    {
        SquareWithArc();
        Start();
    }
    T2DPoint At(double X, double Y) const { return ToContour(T2DPoint{X, Y}); }
    int Steps() const { return Cont().HistoryCount(); }
    T2DElemList &Aux() const { return *Ed()->AuxContour(); }
    const T2DLine &AuxLine(int I) const { return Aux().Objects(I)->AsLine(); }
    TAuxiliarySubAction *Start(TAuxiliarySubActionMode Mode)
    {
        auto *t = static_cast<TAuxiliarySubAction *>(Ed()->RunCommand(QStringLiteral("AddAux")));
        if (t && t->Mode() != Mode)
            Btn(t->ModeButton(Mode))->Click();
        return t;
    }
    template <class T>
    T *Step() const
    {
        return Ed()->ChildAction() ? dynamic_cast<T *>(Ed()->ChildAction()->ChildAction()) : nullptr;
    }
    using ContourEditorFixture::Start;
};

// Distance from P to the infinite line through L.
double LineDist(const T2DLine &L, const T2DPoint &P)
{
    return DistanceToLine2D(P, L.Pos1, L.NormDir());
}
// The acute angle between two lines, in degrees.
double AngleBetween(const T2DLine &A, const T2DLine &B)
{
    const double c = std::abs(A.NormDir() * B.NormDir());
    return std::acos(std::min(1.0, c)) / Deg;
}
} // namespace

TEST_F(AuxTools, ToolStartsInParallelModeAndRemembersItsMode)
{
    TAuxiliarySubAction *t = Start(samParallel);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Mode(), samParallel);
    EXPECT_TRUE(t->ModeButton(samParallel)->Checked());
    ASSERT_NE(Step<TAuxParallelSubAction>(), nullptr);
    Btn(t->ModeButton(samPerpendicular))->Click();
    ASSERT_NE(Step<TAuxPerpendicularSubAction>(), nullptr);
    EXPECT_FALSE(t->ModeButton(samParallel)->Checked());
    Ed()->AddLine();   // the construction tool goes and saves its mode
    EXPECT_EQ(Storage.NodeByName(QStringLiteral("TAuxiliarySubAction"), false).ReadInteger("Mode", -1), 3);
    t = static_cast<TAuxiliarySubAction *>(Ed()->RunCommand(QStringLiteral("AddAux")));
    EXPECT_EQ(t->Mode(), samPerpendicular);
    EXPECT_TRUE(t->ModeButton(samPerpendicular)->Checked());
    EXPECT_NE(Step<TAuxPerpendicularSubAction>(), nullptr);
}

TEST_F(AuxTools, ParallelLinesByClickAndByTypedDistance)
{
    Start(samParallel);
    auto *s = Step<TAuxParallelSubAction>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Hint(), QStringLiteral("Укажите отрезок, параллельно которому проводить линию"));
    const T2DLine bottom(At(0, 0), At(100, 0));
    const int steps = Steps();
    struct Case
    {
        T2DPoint Cursor;   // object coordinates
        const char *Distance;
        int Lines;
        double Offsets[2];   // distances of the lines to the cursor's side
    } cases[] = {
        {{30, 25}, nullptr, 1, {25, 0}},   // a click through the cursor
        {{30, 20}, "10", 1, {10, 0}},      // off the line: one line on the cursor's side
        {{30, 0}, "10", 2, {10, 10}},      // on the line: one on each side
    };
    int lines = 0, step = steps;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Lines);
        ClickFree(At(50, 1));
        ASSERT_NE(s->Source(), nullptr);
        EXPECT_EQ(s->Hint(), QStringLiteral("Задайте положение параллельной линии"));
        EXPECT_TRUE(s->DistanceField()->Visible());
        MoveTo(At(c.Cursor.x, c.Cursor.y));
        if (c.Distance) {
            ASSERT_TRUE(Field(s->DistanceField())->Type(QString::fromLatin1(c.Distance)));
        } else
            ClickAt(At(c.Cursor.x, c.Cursor.y));
        ASSERT_EQ(Aux().Count(), lines + c.Lines);
        EXPECT_EQ(Steps(), ++step) << "one step for one or two lines";
        for (int i = 0; i < c.Lines; ++i) {
            const T2DLine &l = AuxLine(lines + i);
            EXPECT_NEAR(AngleBetween(l, bottom), 0, 1e-9);
            EXPECT_NEAR(LineDist(bottom, l.Pos1), c.Offsets[i], 1e-6);
            EXPECT_NEAR(Distance2D(l.Pos1, l.Pos2), 200000, 1e-6);
        }
        if (c.Lines == 2) {   // one on each side of the source
            EXPECT_LT(Orientation2D(bottom.Pos1, bottom.Pos2, AuxLine(lines).Pos1) *
                          Orientation2D(bottom.Pos1, bottom.Pos2, AuxLine(lines + 1).Pos1),
                      0);
        }
        lines += c.Lines;
        EXPECT_EQ(s->Source(), nullptr);
        EXPECT_FALSE(s->DistanceField()->Visible());
        EXPECT_FALSE(s->DistanceField()->Fixed());
    }
    // One undo takes back the pair (and ends the tool).
    Ed()->UndoLast();
    EXPECT_EQ(Aux().Count(), lines - 2);
    Start(samParallel);
    s = Step<TAuxParallelSubAction>();
    ASSERT_NE(s, nullptr);
    // A typed distance without a source does nothing.
    Field(s->DistanceField())->Type(QStringLiteral("5"));
    EXPECT_EQ(Aux().Count(), lines - 2);
    // Esc drops the source, a second Esc ends the construction tool.
    ClickFree(At(50, 1));
    Drive.Key(VK_ESCAPE);
    EXPECT_EQ(s->Source(), nullptr);
    ASSERT_NE(Ed()->ChildAction(), nullptr);
    Drive.Key(VK_ESCAPE);
    EXPECT_EQ(Ed()->ChildAction(), nullptr);
}

TEST_F(AuxTools, NormalsToALineAndToAnArc)
{
    Start(samPerpendicular);
    auto *s = Step<TAuxPerpendicularSubAction>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Hint(), QStringLiteral("Укажите элемент, к которому построить нормаль"));
    const T2DLine bottom(At(0, 0), At(100, 0));
    // Normal to the bottom through (30, 40).
    ClickFree(At(50, 1));
    ASSERT_TRUE(s->SourceFixed());
    EXPECT_EQ(s->Hint(), QStringLiteral("Укажите точку, через которую провести линию"));
    ClickAt(At(30, 40));
    ASSERT_EQ(Aux().Count(), 1);
    EXPECT_NEAR(AngleBetween(AuxLine(0), bottom), 90, 1e-9);
    EXPECT_NEAR(LineDist(AuxLine(0), At(30, 40)), 0, 1e-9);
    EXPECT_FALSE(s->SourceFixed());
    // Normal to the arc passes through its centre.
    ClickFree(At(50, 149));
    ASSERT_TRUE(s->SourceFixed());
    ASSERT_TRUE(s->Source()->IsArc());
    ClickAt(At(20, 60));
    ASSERT_EQ(Aux().Count(), 2);
    EXPECT_NEAR(LineDist(AuxLine(1), At(50, 100)), 0, 1e-9);
    EXPECT_NEAR(LineDist(AuxLine(1), At(20, 60)), 0, 1e-9);
    EXPECT_EQ(Steps(), 3);
    // An ellipse has no centre to aim a normal at: it is not offered.
    auto *el = new T2DEllipse();
    el->Center = At(50, 50);
    el->MajorRadius = 20;
    el->MinorRadius = 10;
    Cont().Add(el);
    ClickFree(el->Center + T2DPoint{20, 0});
    EXPECT_EQ(s->Source(), nullptr);
    EXPECT_FALSE(s->SourceFixed());
    // Esc with a source drops it; without one it ends the construction tool.
    ClickFree(At(50, 1));
    Drive.Key(VK_ESCAPE);
    EXPECT_EQ(s->Source(), nullptr);
    Drive.Key(VK_ESCAPE);
    EXPECT_EQ(Ed()->ChildAction(), nullptr);
    EXPECT_EQ(Aux().Count(), 2);
}

TEST_F(AuxTools, LinesAtATypedAngleToASegment)
{
    Start(samInclinedElem);
    auto *s = Step<TAuxInclinedLineElemSubAction>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Hint(), QStringLiteral("Укажите отрезок, относительно которого задавать угол"));
    const T2DLine bottom(At(0, 0), At(100, 0));
    ClickFree(At(30, 1));   // off the middle, which is a snapping point
    EXPECT_EQ(s->Hint(), QStringLiteral("Укажите точку, через которую провести линию"));
    const T2DPoint p = At(40, 40);
    ClickAt(p);
    ASSERT_NE(s->FirstLine(), nullptr);
    EXPECT_EQ(s->Hint(), QStringLiteral("Введите угол наклона линии"));
    View.Tick += 1000;   // the typed angle clicks: not a double click
    ASSERT_TRUE(Field(s->AngleField())->Type(QStringLiteral("30")));
    ASSERT_EQ(Aux().Count(), 2);
    EXPECT_EQ(Steps(), 3) << "two lines, two steps";
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(AngleBetween(AuxLine(i), bottom), 30, 1e-9);
        EXPECT_NEAR(LineDist(AuxLine(i), p), 0, 1e-9);
    }
    EXPECT_NEAR(AngleBetween(AuxLine(0), AuxLine(1)), 60, 1e-9);
    EXPECT_FALSE(s->AngleField()->Fixed());
}

TEST_F(AuxTools, Bisectors)
{
    // A slanted segment that touches nothing: its extension meets the bottom at (40, 0).
    Cont().AddLine(At(60, 20), At(90, 50));
    Ed()->ExternalContourChange();
    struct Case
    {
        T2DPoint First, Second;   // object points on the picked lines
        int Lines;
        T2DPoint Through;
    } cases[] = {
        {{50, 1}, {1, 50}, 2, {0, 0}},      // crossing lines
        {{50, 1}, {75, 35.5}, 2, {40, 0}},  // crossing extensions
        {{1, 50}, {99, 50}, 1, {50, 50}},   // parallel: the middle line
        {{50, 1}, {30, 1}, 1, {70, 0}},     // the same line twice
    };
    Start(samBiSector);
    auto *s = Step<TAuxBiSectorSubAction>();
    ASSERT_NE(s, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.First.x + c.Second.y);
        EXPECT_EQ(s->Hint(), QStringLiteral("Укажите первую линию"));
        ClickFree(At(c.First.x, c.First.y));
        EXPECT_EQ(s->Hint(), QStringLiteral("Укажите вторую линию"));
        ASSERT_NE(s->OfferedLine(), nullptr);
        const T2DLine l1(s->OfferedLine()->Pos1, s->OfferedLine()->Pos2);
        ClickFree(At(c.Second.x, c.Second.y));
        ASSERT_EQ(Aux().Count(), c.Lines);
        ASSERT_NE(s->OfferedLine(), nullptr);
        const T2DLine l2(s->OfferedLine()->Pos1, s->OfferedLine()->Pos2);
        for (int i = 0; i < c.Lines; ++i) {
            const T2DLine &b = AuxLine(i);
            EXPECT_NEAR(LineDist(b, At(c.Through.x, c.Through.y)), 0, 1e-9);
            if (c.Lines == 2) {   // every point of a bisector is as far from both lines
                const T2DPoint q = PolarPoint2D(b.Pos1, 1000, b.LineAngle());
                EXPECT_NEAR(LineDist(l1, q), LineDist(l2, q), 1e-6);
            } else {
                EXPECT_NEAR(AngleBetween(b, l1), 0, 1e-9);
            }
        }
        if (c.Lines == 2) {
            EXPECT_NEAR(AngleBetween(AuxLine(0), AuxLine(1)), 90, 1e-9);
        }
        Ed()->UndoLast();   // ends the tool too
        EXPECT_EQ(Aux().Count(), 0) << "both lines are one step";
        Start(samBiSector);
        s = Step<TAuxBiSectorSubAction>();
        ASSERT_NE(s, nullptr);
    }
}

TEST_F(AuxTools, DeletingTheConstructionLinesAsksAndTakesNoStep)
{
    TAuxiliarySubAction *t = Start(samParallel);
    Aux().Add(new TAuxLine(At(0, 10), At(1, 10)));
    const int steps = Steps();
    {
        TBoxRecorder no(mrNo);
        Btn(t->DeleteButton())->Click();
        ASSERT_EQ(no.Texts, QStringList{QStringLiteral("Удалить вспомогательные построения?")});
        EXPECT_EQ(Aux().Count(), 1);
        EXPECT_EQ(Ed()->ChildAction(), t);
    }
    TBoxRecorder yes(mrYes);
    Btn(t->DeleteButton())->Click();
    EXPECT_EQ(Aux().Count(), 0);
    EXPECT_EQ(Ed()->ChildAction(), nullptr);
    EXPECT_EQ(Steps(), steps);
}
