// Copies of the selection in a row and along a circle: the copies' places
// worked out here, one history step per placement, refused placements.
#include "ContourEditorHarness.h"

#include "editing/ContourCopyTools.h"
#include "editing/VirtualKeys.h"

namespace {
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
    Ed()->ExternalContourChange();
    const T2DPoint base = SelectBottom();
    auto *t = static_cast<TCopyAlongCircle *>(Ed()->RunCommand(QStringLiteral("CopyCircle")));
    ASSERT_NE(t, nullptr);
    Btn(t->FullCircleButton())->Click();
    EXPECT_FALSE(t->StepField()->Enabled());
    Count(t->CountField())->Type(QStringLiteral("4"));
    ClickAt(base);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите окружность или дугу для копирования"));
    ClickFree(c + T2DPoint{0, 20});
    EXPECT_EQ(t->Preview().Count(), 4);
    const int steps = Steps();
    ClickFree(At(30, 30));
    ASSERT_EQ(Cont().Count(), 9);
    const T2DPoint want[] = {c + T2DPoint{0, 20}, c + T2DPoint{-20, 0}, c + T2DPoint{0, -20}, c + T2DPoint{20, 0}};
    for (int k = 0; k < 4; ++k)
        ExpectPoint(Cont().Objects(5 + k)->AsLine().Pos1, want[k], 1e-9);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Ed()->ChildAction(), nullptr);
}
