// Copies of the selection in a row and along a circle: the copies' places
// worked out here, one history step per placement, refused placements.
#include "ContourEditorHarness.h"

#include "editing/ContourCopyTools.h"
#include "editing/VirtualKeys.h"

namespace {
// Puts copies of one selected side in a row, around a circle, on a grid and point by point, and
// compares their positions with places computed here. The contour starts with four elements, and
// the side at index 0 is the fragment; copies are appended, so they are found by index from the
// old count. A test selects the fragment, starts the tool, clicks its base point and then places
// the copies. A placement is one history step, and a refused one adds no element.
struct CopyTools : ContourEditorFixture
{
    void SetUp() override
    {
        SquareWithArc();
        Start();
    }
    T2DPoint At(double X, double Y) const { return ToContour(T2DPoint{X, Y}); }
    int Steps() const { return Cont().HistoryCount(); }
    // The bottom side is the fragment; its start is the base point.
    T2DPoint SelectBottom()
    {
        Ed()->SetElemSelected(Cont().Objects(0), true);
        return Cont().Objects(0)->AsLine().Pos1;
    }
    TFakeDynInteger *Count(IDynInteger *F) const { return static_cast<TFakeDynInteger *>(F); }
};
} // namespace

TEST_F(CopyTools, RowCountFollowsTheStepAndTheStepTheCount)
{
    struct Case
    {
        const char *Count;   // typed after the first copy's point, or none
        int Copies;
        // The row is 100 long. With the step of 20 it holds 100 / 20 + 1 = 6 copies; with 3 copies
        // the step becomes 100 / (3 - 1) = 50; a single copy sits on the first point.
        double Step;
    } cases[] = {{nullptr, 6, 20}, {"3", 3, 50}, {"1", 1, 0}};
    const T2DPoint base = SelectBottom(), first = At(10, 20), u{0, 1};
    int elems = Cont().Count();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Copies);
        auto *t = static_cast<TCopyAlongLine *>(Ed()->RunCommand(QStringLiteral("CopyLine")));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите базовую точку фрагмента"));
        const int steps = Steps();
        ClickAt(base);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите точку привязки первой копии"));
        ClickAt(first);
        EXPECT_EQ(t->Hint(), QStringLiteral("Задайте направление копирования"));
        if (c.Count)
            Count(t->CountField())->Type(QString::fromLatin1(c.Count));
        const T2DPoint end = first + u * 100;
        MoveTo(end);
        EXPECT_EQ(t->CountField()->Value(), c.Copies);
        ClickAt(end);
        ASSERT_EQ(Cont().Count(), elems + c.Copies);
        for (int k = 0; k < c.Copies; ++k)
            ExpectPoint(Cont().Objects(elems + k)->AsLine().Pos1, first + u * (k * c.Step), 1e-9);
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_EQ(Ed()->ChildAction(), nullptr) << "the row ends the tool";
        EXPECT_TRUE(Ed()->GetElemSelected(Cont().Objects(0)));
        EXPECT_EQ(Ed()->Selection().Count(), 1);
        // Copies stay from case to case, so the index of the first new one moves on.
        elems += c.Copies;
        Ed()->ClearSelection();
        Ed()->SetElemSelected(Cont().Objects(0), true);
    }
}

TEST_F(CopyTools, RowRefusesTinyStepsAndEndlessRows)
{
    const T2DPoint base = SelectBottom(), first = At(10, 20);
    auto *t = static_cast<TCopyAlongLine *>(Ed()->RunCommand(QStringLiteral("CopyLine")));
    ClickAt(base);
    ClickAt(first);
    // The row is 100 long, so 0.005 would give 100 / 0.005 + 1 copies. Either refusal leaves the
    // tool running, so the next step is typed into the same one.
    for (const char *step : {"0.0001", "0.005"}) {   // below 0.001; 20001 copies
        SCOPED_TRACE(step);
        Field(t->StepField())->Type(QString::fromLatin1(step));
        ClickAt(first + T2DPoint{100, 0});
        EXPECT_EQ(t->HintKind(), imkError);
        EXPECT_EQ(Cont().Count(), 4);
        EXPECT_EQ(Ed()->ChildAction(), t);
    }
    // A direction line of no length adds nothing and the tool stays.
    Field(t->StepField())->Type(QStringLiteral("20"));
    ClickAt(first);
    EXPECT_EQ(Cont().Count(), 4);
    EXPECT_EQ(Ed()->ChildAction(), t);
}

TEST_F(CopyTools, EvenCopiesAlongACircle)
{
    const T2DPoint c = At(50, 50);
    auto *circle = new T2DCircle();
    circle->Center = c;
    circle->CirRadius = 20;
    Cont().Add(circle);
    // The circle was added straight to the contour, so the editor has to be told of it before a
    // tool runs.
    Ed()->ExternalContourChange();
    const T2DPoint base = SelectBottom();
    auto *t = static_cast<TCopyAlongCircle *>(Ed()->RunCommand(QStringLiteral("CopyCircle")));
    ASSERT_NE(t, nullptr);
    Btn(t->FullCircleButton())->Click();
    // On a full circle the step follows from the count, 360° / 4 = 90°, so its field is disabled.
    EXPECT_FALSE(t->StepField()->Enabled());
    Count(t->CountField())->Type(QStringLiteral("4"));
    ClickAt(base);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите окружность или дугу для копирования"));
    ClickFree(c + T2DPoint{0, 20});
    EXPECT_EQ(t->Preview().Count(), 4);
    const int steps = Steps();
    ClickFree(At(30, 30));
    ASSERT_EQ(Cont().Count(), 9);
    // From the point clicked on the circle, its top, by 90° counterclockwise: left, bottom, right.
    const T2DPoint want[] = {c + T2DPoint{0, 20}, c + T2DPoint{-20, 0}, c + T2DPoint{0, -20}, c + T2DPoint{20, 0}};
    for (int k = 0; k < 4; ++k)
        ExpectPoint(Cont().Objects(5 + k)->AsLine().Pos1, want[k], 1e-9);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Ed()->ChildAction(), nullptr);
}

TEST_F(CopyTools, GridOfCopies)
{
    struct Case
    {
        const char *CountX, *CountY;
        // 5 by 5 gives 25; a typed Y count of 0 is expected to give one row of 5; 200 by 100 would
        // be 20000 and is refused.
        int Copies;   // -1: refused
    } cases[] = {{"5", "5", 25}, {"5", "0", 5}, {"200", "100", -1}};
    const T2DPoint base = SelectBottom(), p = At(20, 30);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Copies);
        const int elems = Cont().Count(), steps = Steps();
        auto *t = static_cast<TCopyAlongGrid *>(Ed()->RunCommand(QStringLiteral("CopyGrid")));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->CountXField()->Caption(), QStringLiteral("Число копий по Х"));
        Count(t->CountXField())->Type(QString::fromLatin1(c.CountX));
        Count(t->CountYField())->Type(QString::fromLatin1(c.CountY));
        ClickAt(base);
        // The counts are known before placing, so the refusal shows as soon as the base point is
        // given.
        EXPECT_EQ(t->Hint(), c.Copies < 0 ? QStringLiteral("Требуемое построение выполнить невозможно")
                                          : QStringLiteral("Укажите точку привязки сетки"));
        ClickAt(p);
        if (c.Copies < 0) {
            EXPECT_EQ(t->HintKind(), imkError);
            EXPECT_EQ(Cont().Count(), elems);
            EXPECT_EQ(Ed()->ChildAction(), t);
            Drive.Key(VK_ESCAPE);
            continue;
        }
        ASSERT_EQ(Cont().Count(), elems + c.Copies);
        EXPECT_EQ(Steps(), steps + 1);
        ExpectPoint(Cont().Objects(elems)->AsLine().Pos1, p, 1e-9);
        // Five copies a side span four steps of 100, which puts the last one 400 away; a single
        // row has no Y offset.
        ExpectPoint(Cont().Last()->AsLine().Pos1, p + T2DPoint{400, c.Copies == 25 ? 400.0 : 0.0}, 1e-9);
        EXPECT_EQ(Ed()->ChildAction(), nullptr);
        // The next tool copies the whole selection, so it is set back to the original side alone.
        Ed()->ClearSelection();
        Ed()->SetElemSelected(Cont().Objects(0), true);
    }
}

TEST_F(CopyTools, CopiesByPointsTurnedAndScaled)
{
    const T2DPoint base = SelectBottom();
    const T2DLine src(Cont().Objects(0)->AsLine().Pos1, Cont().Objects(0)->AsLine().Pos2);
    auto *t = static_cast<TCopyByPoints *>(Ed()->RunCommand(QStringLiteral("CopyPoint")));
    ASSERT_NE(t, nullptr);
    Field(t->ScaleField())->Type(QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(t->ScaleField()->Value(), 1) << "a scale of 0 becomes 1";
    Field(t->ScaleField())->Type(QStringLiteral("0.5"));
    Field(t->AngleField())->Type(QStringLiteral("90"));
    ClickAt(base);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите точку привязки копии"));
    const int steps = Steps();
    for (const T2DPoint &p : {At(30, 30), At(60, 30)}) {
        ClickAt(p);
        const T2DLine &l = Cont().Last()->AsLine();
        ExpectPoint(l.Pos1, p, 1e-9);
        // Scaled by 0.5 and turned by 90° about the copy's base point, so the end lies half a
        // length away, at a right angle to the source.
        ExpectPoint(l.Pos2, p + PolarVector2D(src.ObjLength() / 2, src.LineAngle() + M_PI / 2), 1e-9);
    }
    EXPECT_EQ(Cont().Count(), 6);
    EXPECT_EQ(Steps(), steps + 2);
    EXPECT_EQ(Ed()->ChildAction(), t) << "copy after copy from the same base point";
}
