// The rectangle tool: three ways of giving a rectangle by clicks and typed
// values, each rectangle four lines in one history step, and the hooks a
// host's own rectangle tool overrides.
#include "ContourEditorHarness.h"

#include "editing/ContourRectTool.h"
#include "editing/VirtualKeys.h"
#include "platform/NativeXml.h"

namespace {
constexpr double Deg = M_PI / 180;

struct RectTool : ContourEditorFixture
{
    void SetUp() override
    {
        SquareWithArc();
        Start();
    }
    T2DPoint At(double X, double Y) const { return ToContour(T2DPoint{X, Y}); }
    int Steps() const { return Cont().HistoryCount(); }
    TAddRectSubAction *Run(int Mode)
    {
        auto *t = static_cast<TAddRectSubAction *>(Ed()->RunCommand(QStringLiteral("AddRect")));
        if (t && t->Mode() != Mode)
            Btn(t->ModeButton(Mode))->Click();
        return t;
    }
    // The last four elements are the sides A -> B -> C -> D -> A of the
    // rectangle with these corners.
    void ExpectRect(const T2DPoint (&C)[4], double Tol = 1e-9)
    {
        ASSERT_GE(Cont().Count(), 4);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const T2DLine &l = Cont().Objects(Cont().Count() - 4 + i)->AsLine();
            ExpectPoint(l.Pos1, C[i], Tol);
            ExpectPoint(l.Pos2, C[(i + 1) % 4], Tol);
        }
    }
};

// A host's rectangle tool: it sees the corners before they are added and
// every step the panel goes through.
class TRecordingRect : public TAddRectSubAction
{
public:
    using TAddRectSubAction::TAddRectSubAction;
    std::vector<int> StepsSeen;
    std::vector<T2DPoint> Corners;

protected:
    void UpdateStep(int Step) override
    {
        TAddRectSubAction::UpdateStep(Step);
        StepsSeen.push_back(Step);
    }
    void AddRectangle() override
    {
        Corners = {FAPoint, FBPoint, FCPoint, FDPoint};
        TAddRectSubAction::AddRectangle();
    }
};
} // namespace

TEST_F(RectTool, ByDiagonalWithClicks)
{
    TAddRectSubAction *t = Run(2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите начало диагонали"));
    struct Case
    {
        T2DPoint First, Second;
    } cases[] = {{{10, 10}, {60, 35}}, {{60, 35}, {10, 10}}};   // up-right, then down-left
    int steps = Steps();
    for (const Case &c : cases) {
        const T2DPoint f = At(c.First.x, c.First.y), s = At(c.Second.x, c.Second.y);
        ClickAt(f);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите конец диагонали"));
        ClickAt(s);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите угол между стороной прямоугольника и осью 0X"));
        EXPECT_NEAR(t->WidthField()->Value(), std::abs(s.x - f.x), 1e-9);
        EXPECT_NEAR(t->HeightField()->Value(), std::abs(s.y - f.y), 1e-9);
        // The third click where the cursor was put: no turn.
        ClickPixel(Pixel(t->Corner(3)));
        ExpectRect({f, T2DPoint{f.x, s.y}, s, T2DPoint{s.x, f.y}});
        EXPECT_EQ(Steps(), ++steps);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите начало диагонали"));
    }
    Ed()->UndoLast();   // ends the tool too
    EXPECT_EQ(Cont().Count(), 8) << "one step takes the four sides";
    t = Run(2);
    // A second corner on the first: refused with the error prompt, points kept.
    ClickAt(At(20, 20));
    ClickAt(At(20, 20));
    ClickPixel(Pixel(At(20, 20)));
    EXPECT_EQ(t->Hint(), QStringLiteral("Требуемое построение выполнить невозможно"));
    EXPECT_EQ(t->HintKind(), imkError);
    EXPECT_EQ(Cont().Count(), 8);
    // Esc returns to the first step; a second Esc ends the tool.
    Drive.Key(VK_ESCAPE);
    EXPECT_EQ(Ed()->ChildAction(), t);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите начало диагонали"));
    EXPECT_FALSE(t->WidthField()->Visible());
    Drive.Key(VK_ESCAPE);
    EXPECT_EQ(Ed()->ChildAction(), nullptr);
}

TEST_F(RectTool, ByDiagonalWithTypedSizesAndAngle)
{
    TAddRectSubAction *t = Run(2);
    const T2DPoint f = At(10, 10);
    ClickAt(f);
    MoveFree(f + T2DPoint{30, 20});
    ASSERT_TRUE(Field(t->WidthField())->Type(QStringLiteral("100")));
    EXPECT_TRUE(t->HeightField()->AutoFocus());
    EXPECT_FALSE(t->WidthField()->AutoFocus());
    ASSERT_TRUE(Field(t->HeightField())->Type(QStringLiteral("50")));
    // Straight to the angle step, the cursor on D.
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите угол между стороной прямоугольника и осью 0X"));
    ExpectPoint(t->Corner(3), f + T2DPoint{100, 0});
    ASSERT_TRUE(Field(t->AngleField())->Type(QStringLiteral("30")));
    const T2DPoint d = PolarPoint2D(f, 100, 30 * Deg), b = PolarPoint2D(f, 50, 120 * Deg);
    ExpectRect({f, b, b + (d - f), d});
    EXPECT_EQ(Steps(), 2);
}

TEST_F(RectTool, ByBaseAndHeightOnEitherSide)
{
    TAddRectSubAction *t = Run(3);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите первую точку основания"));
    EXPECT_EQ(t->HeightField()->Caption(), QStringLiteral("Угол"));
    EXPECT_EQ(t->AngleField()->Caption(), QStringLiteral("H"));
    const T2DPoint a = At(10, 20), e = a + T2DPoint{60, 0};
    for (const double side : {1.0, -1.0}) {
        SCOPED_TRACE(side);
        ClickAt(a);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите вторую точку основания"));
        ClickAt(e);
        EXPECT_EQ(t->Hint(), QStringLiteral("Задайте высоту"));
        const T2DPoint h = a + T2DPoint{25, side * 15};
        ClickAt(h);
        ExpectRect({a, a + T2DPoint{0, side * 15}, e + T2DPoint{0, side * 15}, e});
    }
    // A typed height stands for the cursor's distance.
    ClickAt(a);
    ClickAt(e);
    MoveTo(a + T2DPoint{25, 5});
    ASSERT_TRUE(Field(t->AngleField())->Type(QStringLiteral("8")));
    ExpectRect({a, a + T2DPoint{0, 8}, e + T2DPoint{0, 8}, e});
    EXPECT_EQ(Steps(), 4);
}

TEST_F(RectTool, ByCentreAndVertex)
{
    TAddRectSubAction *t = Run(4);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите центр прямоугольника"));
    const T2DPoint c = At(50, 50);
    ClickAt(c);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите вершину прямоугольника"));
    ClickAt(c + T2DPoint{20, 10});
    EXPECT_NEAR(t->WidthField()->Value(), 40, 1e-9);
    EXPECT_NEAR(t->HeightField()->Value(), 20, 1e-9);
    ClickPixel(Pixel(t->Corner(3)));
    ExpectRect({c + T2DPoint{-20, -10}, c + T2DPoint{-20, 10}, c + T2DPoint{20, 10}, c + T2DPoint{20, -10}});
    EXPECT_EQ(Steps(), 2);
}

TEST_F(RectTool, RemembersItsMode)
{
    Run(2);
    Ed()->AddLine();
    {
        const TXmlNode n = Storage.NodeByName(QStringLiteral("TAddRectSubAction"), false);
        EXPECT_TRUE(!n || !n.HasAttribute("BtnRect2D")) << "the diagonal mode is the default, not written";
    }
    Run(4);
    Ed()->AddLine();
    EXPECT_EQ(Storage.NodeByName(QStringLiteral("TAddRectSubAction"), false).ReadInteger("BtnRect2D", -1), 4);
    TAddRectSubAction *t = static_cast<TAddRectSubAction *>(Ed()->RunCommand(QStringLiteral("AddRect")));
    EXPECT_EQ(t->Mode(), 4);
    EXPECT_TRUE(t->ModeButton(4)->Checked());
    EXPECT_FALSE(t->ModeButton(2)->Checked());
}

TEST_F(RectTool, HostSeesCornersInOrderAndEveryStep)
{
    auto *t = static_cast<TRecordingRect *>(Ed()->RunSubAction(TActionClass::Of<TRecordingRect>()));
    ASSERT_NE(t, nullptr);
    const T2DPoint f = At(10, 10), s = At(40, 30);
    ClickAt(f);
    ClickAt(s);
    ClickPixel(Pixel(t->Corner(3)));
    const std::vector<T2DPoint> want = {f, T2DPoint{f.x, s.y}, s, T2DPoint{s.x, f.y}};
    ASSERT_EQ(t->Corners.size(), 4u);
    for (int i = 0; i < 4; ++i)
        ExpectPoint(t->Corners[size_t(i)], want[size_t(i)], 1e-9);
    // Whatever the start ran, the run itself is 2, 3 and back to 1.
    ASSERT_GE(t->StepsSeen.size(), 4u);
    EXPECT_EQ(t->StepsSeen.front(), 1);
    EXPECT_EQ(std::vector<int>(t->StepsSeen.end() - 3, t->StepsSeen.end()), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(Steps(), 2);
}
