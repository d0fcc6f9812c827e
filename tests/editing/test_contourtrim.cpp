// Splitting by a secant and trimming or extending to a boundary, on small
// contours built per case; results are compared with the expected ends.
#include "ContourToolFixture.h"

#include "editing/ContourTrimTools.h"
#include "platform/NativeXml.h"

namespace {
// Cases state their numbers in object coordinates: At() turns them into contour coordinates for
// clicks and new elements, and ToObject() brings results back before they are compared. HasLine
// ignores a line's direction, because a trim may leave the ends in either order.
struct Trim : ContourToolFixture
{
    // A line of the contour between A and B (object coordinates), either way round.
    bool HasLine(const T2DPoint &A, const T2DPoint &B) const { return FindLine(A, B, 1e-7) != nullptr; }
};
} // namespace

TEST_F(Trim, TrimAndExtendToABoundary)
{
    struct Case
    {
        const char *Name;
        std::function<void(T2DElemList &)> Fill;   // the boundary first, then the element
        T2DPoint Boundary, Cursor;
        T2DPoint A, B;   // the element afterwards
    } cases[] = {
        {"keeps the left piece", [](T2DElemList &l) { l.AddLine(50, -50, 50, 50); l.AddLine(0, 0, 100, 0); },
         {50, 40}, {20, 0}, {0, 0}, {50, 0}},
        {"keeps the right piece", [](T2DElemList &l) { l.AddLine(50, -50, 50, 50); l.AddLine(0, 0, 100, 0); },
         {50, 40}, {80, 0}, {50, 0}, {100, 0}},
        {"extends up to it", [](T2DElemList &l) { l.AddLine(50, -50, 50, 50); l.AddLine(0, 0, 30, 0); },
         {50, 40}, {10, 0}, {0, 0}, {50, 0}},
        {"a parallel line stays", [](T2DElemList &l) { l.AddLine(50, -50, 50, 50); l.AddLine(60, -40, 60, 40); },
         {50, 45}, {60, 0}, {60, -40}, {60, 40}},
        {"inside a circle: both ends",
         [](T2DElemList &l) {
             l.Add(new T2DCircle(T2DPoint{50, 0}, 40));
             l.AddLine(40, 0, 60, 0);
         },
         {50, 40}, {45, 0}, {10, 0}, {90, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Build(c.Fill);
        auto *t = Run<TCutElemByElemSubAction>("CutElemByElem");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите элемент - границу"));
        ClickFree(At(c.Boundary.x, c.Boundary.y));
        ASSERT_NE(t->Boundary(), nullptr);
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите редактируемый элемент. Останется указанная часть"));
        // Read after the boundary is picked, so the difference counts the second click alone. The
        // parallel case goes through the same check: that click adds a history step even though
        // the line keeps its ends.
        const int steps = Steps();
        ClickFree(At(c.Cursor.x, c.Cursor.y));
        EXPECT_EQ(Steps(), steps + 1);
        // The boundary and one element: the piece cut off does not stay behind as a third element.
        ASSERT_EQ(Cont().Count(), 2);
        EXPECT_TRUE(HasLine(c.A, c.B));
        EXPECT_NE(t->Boundary(), nullptr) << "the boundary stays for further elements";
    }
}

TEST_F(Trim, ArcsAgainstTheBoundary)
{
    // A half circle about (50, 0) crossing the line x = 50 once is cut
    // there, not extended.
    Build([](T2DElemList &l) {
        l.AddLine(50, -100, 50, 100);
        // Radius 50 and a sweep of pi. Which side the half circle bulges to is not assumed: its
        // centre on the curve, (50, 50) or (50, -50), is read into top, and the later expectations
        // follow the sign of top.y.
        l.AddArc(T2DPoint{0, 0}, T2DPoint{100, 0}, T2DPoint{50, 0}, false);
    });
    const T2DElement &b = *Cont().Objects(0);
    const T2DArc &src = Cont().Objects(1)->AsArc();
    const T2DPoint top = ToObject(src.ArcCenter());
    ASSERT_NEAR(std::abs(top.y), 50, 1e-9);
    // ComputeCrop is static, so boundary, element and cursor are passed in directly and no tool
    // has to run. The cursor at x = 10 is on the left half, which leaves the quarter from (0, 0)
    // to top.
    auto crop = TCutElemByElemSubAction::ComputeCrop(b, src, At(10, 0));
    ASSERT_TRUE(crop && crop->IsArc());
    const T2DArc &q = crop->AsArc();
    EXPECT_NEAR(q.ArcAngle(), M_PI / 2, 1e-9);
    // Two distances can add up to zero only if both ends are in place, so one check covers the
    // pair.
    EXPECT_NEAR(Distance2D(ToObject(q.Pos1), T2DPoint{0, 0}) + Distance2D(ToObject(q.Pos2), top), 0, 1e-9);
    // That quarter falls short of a circle of radius 60 about (100, 0); the
    // end nearer the cursor runs round to the crossing (64, ±48).
    const T2DCircle ring(At(100, 0), 60);
    // The cursor sits on the end at top, so that end moves. Subtracting (x - 50)² + y² = 2500 from
    // (x - 100)² + y² = 3600 gives x = 64, and then y² = 2500 - 196 = 2304, so y = ±48.
    auto ext = TCutElemByElemSubAction::ComputeCrop(ring, q, At(50, top.y));
    ASSERT_TRUE(ext && ext->IsArc());
    const T2DArc &e = ext->AsArc();
    ExpectPoint(ToObject(e.Pos2), T2DPoint{64, top.y > 0 ? 48.0 : -48.0}, 1e-9);
    // The end away from the cursor has to stay exactly where it was.
    ExpectPoint(e.Pos1, q.Pos1, 1e-12);
    EXPECT_GT(e.ArcAngle(), q.ArcAngle());
    // Circles apart: no preview.
    EXPECT_EQ(TCutElemByElemSubAction::ComputeCrop(T2DCircle(At(500, 0), 10), q, At(0, 0)), nullptr);
}

TEST_F(Trim, AnAuxiliaryLineBoundsButIsNeverCut)
{
    Build([](T2DElemList &l) { l.AddLine(0, 0, 100, 0); });
    Ed()->AuxContour()->Add(new T2DLine(At(50, -1000), At(50, 1000)));
    auto *t = Run<TCutElemByElemSubAction>("CutElemByElem");
    // The contour's line at y = 0 is 40 units away from this point, so the click takes the
    // construction line.
    ClickFree(At(50, 40));
    ASSERT_EQ(t->Boundary(), Ed()->AuxContour()->Objects(0));
    // Hovering the boundary, or another construction line, offers nothing.
    Ed()->AuxContour()->Add(new T2DLine(At(70, -1000), At(70, 1000)));
    MoveFree(At(70, 40));
    EXPECT_EQ(t->Crop(), nullptr);
    // The cut is made at the chosen boundary x = 50, not at the nearer construction line x = 70,
    // so the piece under the cursor is 50..100.
    ClickFree(At(80, 0));
    ASSERT_EQ(Cont().Count(), 1);
    EXPECT_TRUE(HasLine({50, 0}, {100, 0}));
    EXPECT_EQ(Ed()->AuxContour()->Count(), 2);
    ExpectPoint(Ed()->AuxContour()->Objects(0)->AsLine().Pos1, At(50, -1000), 1e-9);
    // "Закончить" drops the boundary.
    Btn(t->ApplyButton())->Click();
    EXPECT_EQ(t->Boundary(), nullptr);
    EXPECT_EQ(t->Hint(), QStringLiteral("Укажите элемент - границу"));
}

TEST_F(Trim, RemembersDynamicOnlyWhenOn)
{
    Build([](T2DElemList &l) { l.AddLine(0, 0, 100, 0); });
    auto *t = Run<TCutElemByElemSubAction>("CutElemByElem");
    EXPECT_TRUE(t->DynamicButton()->Checked()) << "on by default";
    Btn(t->DynamicButton())->Click();
    // Starting another command replaces the running tool, so what it left in Storage can be read
    // next.
    Ed()->RunCommand(QStringLiteral("CutElemsByElem"));
    TXmlNode n = Storage.NodeByName(QStringLiteral("TCutElemByElemSubAction"), true);
    EXPECT_TRUE(n.ReadBool("Dynamic", true)) << "off is not written, so the default stands";
    t = Run<TCutElemByElemSubAction>("CutElemByElem");
    // With no stored value the new run falls back to the default, so switching the button off
    // lasts for one run of the tool.
    EXPECT_TRUE(t->DynamicButton()->Checked());
}

TEST_F(Trim, SecantSplitsWhatItCrossesInOneStep)
{
    struct Case
    {
        const char *Name;
        std::function<void(T2DElemList &)> Fill;   // the secant first
        T2DPoint Pick;
        int Count;   // elements afterwards
        std::vector<std::pair<T2DPoint, T2DPoint>> Expect;
    } cases[] = {
        {"two crossings, one touch at the secant's end",
         [](T2DElemList &l) {
             // The secant passes through y = 0 and y = 40 but merely ends on y = 60, and a touch
             // does not split. Two lines give four pieces, which with the whole third line and the
             // secant itself make 6.
             l.AddLine(50, -10, 50, 60);
             l.AddLine(0, 0, 100, 0);
             l.AddLine(0, 40, 100, 40);
             l.AddLine(0, 60, 100, 60);
         },
         {50, 20}, 6, {{{0, 0}, {50, 0}}, {{50, 0}, {100, 0}}, {{0, 40}, {50, 40}}, {{50, 40}, {100, 40}},
                       {{50, -10}, {50, 60}}, {{0, 60}, {100, 60}}}},
        {"a circle splits only what it crosses twice",
         [](T2DElemList &l) {
             // The circle cuts the x axis at 30 and 70, giving three pieces. The vertical line
             // starts inside at y = 10 and crosses once, at y = 20, so it stays whole. With the
             // circle that makes 5 elements.
             l.Add(new T2DCircle(T2DPoint{50, 0}, 20));
             l.AddLine(0, 0, 100, 0);
             l.AddLine(50, 10, 50, 100);
         },
         {50, -20}, 5, {{{0, 0}, {30, 0}}, {{30, 0}, {70, 0}}, {{70, 0}, {100, 0}}, {{50, 10}, {50, 100}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Build(c.Fill);
        auto *t = Run<TCutElemsByElemSubAction>("CutElemsByElem");
        EXPECT_EQ(t->Hint(), QStringLiteral("Укажите элемент, которым рассечь"));
        EXPECT_FALSE(t->ApplyButton()->Visible());
        ClickFree(At(c.Pick.x, c.Pick.y));
        ASSERT_NE(t->Secant(), nullptr);
        EXPECT_TRUE(t->ApplyButton()->Visible());
        const int steps = Steps();
        Btn(t->ApplyButton())->Click();
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_EQ(Cont().Count(), c.Count);
        for (const auto &[a, b] : c.Expect)
            EXPECT_TRUE(HasLine(a, b)) << a.x << "," << a.y << " " << b.x << "," << b.y;
        EXPECT_EQ(t->Secant(), nullptr);
        // All the splits form one history step, so a single Undo has to bring back the original
        // number of elements.
        Cont().Undo();
        EXPECT_EQ(Cont().Count(), Src().Count());
    }
}
